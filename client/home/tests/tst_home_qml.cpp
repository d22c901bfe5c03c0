// The inbox and the new-group dialog in the whole workspace, rendered offscreen against the local
// service with the demo data: searching, filtering and opening a conversation; choosing people and
// creating a group, with the dialog held open while the request runs.
#include "DemoService.h"
#include "ShellTestClient.h"
#include "core/state/ConversationStore.h"
#include "core/state/WorkspaceStore.h"
#include "shell/SocialActions.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// A failed QVERIFY returns only from this helper, so the failure is recorded but the calling test
// carries on. Visibility and enabled state are checked first because the click goes to a point in
// the window, not to the item, and would otherwise reach whatever lies there.
void click(QQuickWindow& window, QQuickItem* item) {
  QVERIFY(item);
  QVERIFY(item->isVisible() && item->isEnabled());
  QTest::mouseClick(&window, Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Clears the field through its property, then sends one key click per character so the text
// arrives as real input. Empty text therefore just clears and focuses the field. Characters must
// be within Latin-1, since toLatin1 gives 0 for others.
void typeInto(QQuickWindow& window, QQuickItem* field, const QString& text) {
  QVERIFY(field);
  field->setProperty("text", QString());
  field->forceActiveFocus();
  for (const QChar c : text)
    QTest::keyClick(&window, c.toLatin1());
}

// A missing item reads as an empty string, so a QTRY_COMPARE on an item that is still being
// created keeps retrying instead of dereferencing null.
QString textOf(QQuickItem* item, const char* property = "text") {
  return item ? item->property(property).toString() : QString();
}

// The row the list shows at that index (found by name, a row on its way out could answer instead).
QQuickItem* rowAt(QQuickItem* list, int index) {
  // Stays null when the list has no row instantiated at that index, so callers test the result or
  // go through textOf or shown.
  QQuickItem* row = nullptr;
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
  return row;
}

bool shown(QQuickItem* item) {
  return item && item->isVisible();
}

} // namespace

// Both slots share one running service and run in declaration order, each with its own client.
// What a slot creates there, such as the Hike crew group, is still present for a slot added after
// it.
class HomeQmlTest : public QObject {
  Q_OBJECT
  DemoService m_service;

  // Signed in as ada, the workspace loaded and the home space shown.
  void openHome(ShellTestClient& client) {
    QVERIFY(client.signIn(QStringLiteral("ada")));
    QVERIFY(client.show());
    QTRY_VERIFY(client.find(QStringLiteral("workspacePage")));
    QObject* session =
        client.find(QStringLiteral("workspacePage"))->findChild<QObject*>(QStringLiteral("workspaceSession"));
    QVERIFY(session);
    // The home button is pressed only once loading has ended: the start opens the first server,
    // which could otherwise replace the home space just chosen.
    QTRY_VERIFY_WITH_TIMEOUT(!session->property("loading").toBool(), 20000);
    QTRY_VERIFY(shown(client.find(QStringLiteral("homeButton"))));
    click(client.window(), client.find(QStringLiteral("homeButton")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(client.find(QStringLiteral("conversationList"))), 10000);
  }

private Q_SLOTS:
  // If this fails, Qt Test runs none of the test slots; the message carries the service's output
  // to show why it did not start.
  void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.process().output())); }

  void searchFilterAndOpenAConversation() {
    ShellTestClient client(m_service.baseUrl());
    openHome(client);
    // The checks in openHome return only from openHome, so without this the test would go on
    // against a home space that never opened.
    if (QTest::currentTestFailed())
      return;
    ClientContext* context = client.context();
    QQuickItem* list = client.find(QStringLiteral("inboxList"));
    QVERIFY(list);
    // The expected number comes from the store, so the check does not depend on how many
    // conversations the demo data holds.
    const int all = int(context->conversations()->summaries().size());
    QTRY_COMPARE(list->property("count").toInt(), all);
    QCOMPARE(textOf(client.find(QStringLiteral("inboxSubtitle"))),
             QStringLiteral("%1 conversations • 0 with active voice").arg(all));

    // The group's last message is "Works for me."; the direct one's ends with "the cards.".
    QQuickItem* search = client.find(QStringLiteral("inboxSearch"));
    // Typed in capitals to show that the search ignores case, and that it looks at the last
    // message: the title "Weekend Plans" does not contain the word.
    typeInto(client.window(), search, QStringLiteral("WORKS"));
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QTRY_COMPARE(textOf(rowAt(list, 0), "title"), QStringLiteral("Weekend Plans"));

    typeInto(client.window(), search, QStringLiteral("zzz"));
    QTRY_VERIFY(shown(client.find(QStringLiteral("inboxPlaceholder"))));
    QCOMPARE(textOf(client.find(QStringLiteral("inboxPlaceholderTitle"))),
             QStringLiteral("No matching conversations"));

    // The search is emptied first so that the filter alone decides which rows remain.
    typeInto(client.window(), search, QString());
    click(client.window(), client.find(QStringLiteral("inboxFilter-direct")));
    QTRY_VERIFY(shown(list));
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QTRY_COMPARE(textOf(rowAt(list, 0), "title"), QStringLiteral("Bruno")); // once the view has laid out
    QQuickItem* bruno = rowAt(list, 0);
    QVERIFY(shown(bruno));
    QVERIFY(!bruno->property("selected").toBool());
    click(client.window(), bruno);
    // The selection is in the workspace as soon as the click returns, while the row's own property
    // follows later and is waited for. The row is fetched again because the list may have replaced
    // it.
    QCOMPARE(context->workspace()->selectedConversationId(),
             std::optional<QString>(m_service.ids().adaBrunoDirect));
    QTRY_VERIFY(rowAt(list, 0) && rowAt(list, 0)->property("selected").toBool());
  }

  void theNewGroupDialogCreatesAGroupAndHoldsWhileSaving() {
    ShellTestClient client(m_service.baseUrl());
    openHome(client);
    if (QTest::currentTestFailed())
      return;
    ClientContext* context = client.context();
    SocialActions* social = SocialActions::of(context);
    QObject* dialog = client.find(QStringLiteral("workspacePage"))->findChild<QObject*>("newGroupDialog");
    QVERIFY(dialog);
    QVERIFY(!dialog->property("visible").toBool());

    social->openNewGroupDialog();
    QTRY_VERIFY(dialog->property("visible").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Create a new group"));
    QQuickItem* confirm = client.find(QStringLiteral("groupPickerConfirm"));
    QTRY_VERIFY(client.find(QStringLiteral("groupPickerPerson-bruno")));
    QTRY_VERIFY(client.find(QStringLiteral("groupPickerPerson-chen")));
    QVERIFY(!shown(client.find(QStringLiteral("groupPickerEmpty"))));
    QCOMPARE(textOf(confirm), QStringLiteral("Create group"));
    QVERIFY(!confirm->isEnabled()); // nobody chosen yet

    click(client.window(), client.find(QStringLiteral("groupPickerCheck-bruno")));
    QTRY_COMPARE(textOf(client.find(QStringLiteral("groupPickerCount"))),
                 QStringLiteral("1 people selected"));
    // One chosen person is enough; no name has been typed yet.
    QVERIFY(confirm->isEnabled());
    // The surrounding spaces are deliberate: the group is later looked up as exactly "Hike crew",
    // which matches only if they were trimmed on the way.
    typeInto(client.window(), client.find(QStringLiteral("groupPickerName")), QStringLiteral("  Hike crew "));

    // While the request runs, neither the backdrop, Escape nor cancel closes the dialog.
    client.network().setHolding(true);
    // Holding is switched on before the click, so the request cannot finish before the checks
    // below have seen the saving state.
    click(client.window(), confirm);
    QTRY_VERIFY(social->creatingGroup());
    QTRY_COMPARE(textOf(confirm), QStringLiteral("Saving..."));
    QVERIFY(!client.find(QStringLiteral("groupPickerCancel"))->isEnabled());
    // A point four pixels in from the bottom left corner, on the backdrop beside the dialog. The
    // same click does close the dialog further down, when nothing is being saved.
    QTest::mouseClick(&client.window(), Qt::LeftButton, {}, QPoint(4, client.window().height() - 4));
    QTest::keyClick(&client.window(), Qt::Key_Escape);
    // The dialog's visibility and the shell's flag are separate states that must agree, so both
    // are checked here and after each way of closing.
    QVERIFY(dialog->property("visible").toBool());
    QVERIFY(social->newGroupDialogOpen());

    client.network().setHolding(false);
    client.network().release();
    QTRY_VERIFY_WITH_TIMEOUT(!social->creatingGroup(), 15000);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    const ConversationSummary* made = nullptr;
    for (const ConversationSummary& s : context->conversations()->summaries())
      if (s.name == QStringLiteral("Hike crew"))
        made = &s;
    QVERIFY(made);
    // Two members although only bruno was ticked: ada, who creates the group, belongs to it as
    // well.
    QCOMPARE(made->members.size(), 2);
    QCOMPARE(context->workspace()->selectedConversationId(), std::optional<QString>(made->id));
    QTRY_VERIFY(shown(client.find(QStringLiteral("inboxEntry-Hike crew"))));

    // Opened again it starts empty; now the backdrop closes it and tells the shell.
    social->openNewGroupDialog();
    QTRY_VERIFY(dialog->property("visible").toBool());
    QCOMPARE(textOf(client.find(QStringLiteral("groupPickerCount"))), QStringLiteral("0 people selected"));
    QCOMPARE(textOf(client.find(QStringLiteral("groupPickerName"))), QString());
    QTest::mouseClick(&client.window(), Qt::LeftButton, {}, QPoint(4, client.window().height() - 4));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(!social->newGroupDialogOpen());

    // A refused request leaves it open; cancel then closes it for the shell too.
    social->openNewGroupDialog();
    QTRY_VERIFY(dialog->property("visible").toBool());
    click(client.window(), client.find(QStringLiteral("groupPickerCheck-chen")));
    client.network().failingPath = QStringLiteral("/api/conversations/group");
    client.network().failing = true;
    // Sent without a name, with just one person ticked, which is all the button asks for.
    click(client.window(), confirm);
    QTRY_VERIFY_WITH_TIMEOUT(!social->creatingGroup(), 15000);
    QVERIFY(dialog->property("visible").toBool());
    QTRY_VERIFY(!dialog->property("submittedOnce").toBool()); // ready for a cancel or another try
    QTRY_VERIFY(client.find(QStringLiteral("groupPickerCancel"))->isEnabled());
    click(client.window(), client.find(QStringLiteral("groupPickerCancel")));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(!social->newGroupDialogOpen());
  }
};

QTEST_MAIN(HomeQmlTest)
#include "tst_home_qml.moc"
