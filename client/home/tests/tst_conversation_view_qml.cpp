// The conversation view rendered in the whole workspace against the local service: a long history pages
// in from the top with the top message kept in place, and Enter sends from the composer.
#include "DemoService.h"
#include "ServiceClient.h"
#include "ShellTestClient.h"
#include "core/state/ConversationStore.h"
#include "core/state/ServerStore.h"
#include "core/state/WorkspaceStore.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

qreal topInView(QQuickItem* item, QQuickItem* view) {
  return item->mapToItem(view, QPointF(0, 0)).y();
}

// The row on screen that shows the message: rows that left it wait hidden for reuse, names and all.
QQuickItem* shownRow(QQuickItem* list, const QString& messageId) {
  const auto* content = qvariant_cast<QQuickItem*>(list->property("contentItem"));
  for (QQuickItem* item : content->childItems())
    if (item->isVisible() && item->objectName() == "conversationMessage-" + messageId)
      return item;
  return nullptr;
}

bool atBottom(QQuickItem* list) {
  const qreal origin = list->property("originY").toReal();
  const qreal end = origin + list->property("contentHeight").toReal() - list->height();
  return end <= origin || qAbs(list->property("contentY").toReal() - end) < 1.5;
}

} // namespace

class ConversationViewQmlTest : public QObject {
  Q_OBJECT
  // Sixty messages in a row would otherwise hit the per-user message rate.
  DemoService m_service{{QStringLiteral("--message-rate-limit"), QStringLiteral("0")}};

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void olderPagesKeepTheTopMessageAndEnterSends() {
    const QString group = m_service.ids().weekendPlans;
    ServiceClient api(m_service.baseUrl());
    const QString bruno = m_service.token("bruno");
    for (int i = 1; i <= 60; ++i)
      QCOMPARE(api.post("/api/conversations/" + group + "/messages",
                        QJsonObject{{"content", QStringLiteral("History line %1").arg(i)}}, bruno)
                   .status,
               201);

    ShellTestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("ada"));
    ClientContext* context = client.context();
    QVERIFY(client.show());
    QVERIFY(QTest::qWaitForWindowExposed(&client.window()));
    // The start opens the first server; the home space is chosen after it.
    QTRY_VERIFY_WITH_TIMEOUT(context->servers()->hasChannels(m_service.ids().lounge), 20000);
    context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    context->workspace()->setSelectedConversationId(group);

    QQuickItem* list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = client.find("conversationMessages")) && list->isVisible(), 15000);
    const ConversationMessages* page = context->conversations()->pageOf(group);
    QTRY_VERIFY_WITH_TIMEOUT(page && page->loaded() && !page->loading(), 15000);
    QCOMPARE(page->items().size(), 50);
    QVERIFY(page->hasMore());
    QCOMPARE(page->items().last().content, QStringLiteral("History line 60"));
    QTRY_VERIFY(atBottom(list));
    QVERIFY(list->property("contentHeight").toReal() > list->height() + 200);

    // Scrolled to the top: the older page comes in above, and the message that was on top stays put.
    const QString topId = page->items().first().id;
    list->setProperty("contentY", list->property("originY"));
    QQuickItem* top = shownRow(list, topId);
    QVERIFY(top);
    const qreal before = topInView(top, list);
    QTRY_VERIFY_WITH_TIMEOUT(page->items().size() > 50 && !page->loading(), 15000);
    QCOMPARE(page->items().at(page->items().size() - 50).id, topId);
    QTRY_VERIFY2((top = shownRow(list, topId)) && qAbs(topInView(top, list) - before) < 1.5,
                 qPrintable(QStringLiteral("the top message moved from %1 to %2")
                                .arg(before)
                                .arg(top ? topInView(top, list) : -1)));

    // Enter sends; the field empties and the list goes back to the bottom.
    QQuickItem* field = client.find("conversationComposerField");
    QVERIFY(field);
    client.window().requestActivate();
    field->forceActiveFocus();
    QTRY_VERIFY(field->hasActiveFocus());
    for (const char key : QByteArray("sent with enter"))
      QTest::keyClick(&client.window(), key);
    QCOMPARE(field->property("text").toString(), QStringLiteral("sent with enter"));
    QTest::keyClick(&client.window(), Qt::Key_Return);
    QCOMPARE(field->property("text").toString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(page->items().last().content == QLatin1String("sent with enter"), 15000);
    QTRY_VERIFY(atBottom(list));
  }
};

QTEST_MAIN(ConversationViewQmlTest)
#include "tst_conversation_view_qml.moc"
