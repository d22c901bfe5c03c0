// The contact panel rendered in the whole workspace against the local service: the search field waits
// for the last key before it asks, one character asks nothing, and the answer shows as rows. And an
// invite card drawn in the same workspace.
#include "DemoService.h"
#include "ManualDebouncer.h"
#include "ShellTestClient.h"
#include "core/state/FriendsStore.h"
#include "core/state/WorkspaceStore.h"
#include "home/ContactPanelViewModel.h"
#include "shell/Navigation.h"

#include <QQmlComponent>
#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {
// Accepts null, since a lookup finds nothing until the item exists; the polling checks can then
// simply try again.
bool shown(QQuickItem* item) {
  return item && item->isVisible();
}
QString textOf(QQuickItem* item) {
  return item ? item->property("text").toString() : QString();
}
} // namespace

class ContactPanelQmlTest : public QObject {
  Q_OBJECT
  DemoService m_service;

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void typingSearchesOnceAfterTheLastKeyAndAnInviteCardDraws() {
    ShellTestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(QStringLiteral("ada")));
    QVERIFY(client.show());
    ClientContext* context = client.context();
    QTRY_VERIFY_WITH_TIMEOUT(client.find("channelSidebar"), 20000);
    Navigation::of(context)->selectHome();
    QTRY_VERIFY_WITH_TIMEOUT(shown(client.find("contactPanel")), 20000);
    auto* vm = client.find("contactPanel")->findChild<home::ContactPanelViewModel*>();
    QVERIFY(vm);
    ManualDebouncer debouncer;
    // Swapped in before the first key, so that no search is timed by the panel's own debouncer.
    vm->setSearchDebouncer(&debouncer);

    QQuickItem* field = client.find("contactSearchField");
    QVERIFY(shown(field));
    QCOMPARE(textOf(client.find("searchStatus")), QStringLiteral("Type at least 2 characters."));
    // Key focus only takes effect in an active window, so the window is activated first and the
    // focus is then polled.
    client.window().requestActivate();
    field->forceActiveFocus();
    QTRY_VERIFY(field->hasActiveFocus());
    const auto searches = [&] { return client.network().count("GET", "/friends/search"); };

    QTest::keyClick(&client.window(), Qt::Key_B);
    QCOMPARE(context->friends()->searchQuery(), QStringLiteral("b"));
    QVERIFY(!debouncer.pending());
    QTest::keyClick(&client.window(), Qt::Key_R);
    QCOMPARE(context->friends()->searchQuery(), QStringLiteral("br"));
    QVERIFY(debouncer.pending());
    // The first key left a query of one character and asked for no wait, so only the second key
    // counts.
    QCOMPARE(debouncer.scheduled, 1);
    QCOMPARE(debouncer.lastDelay, 240);
    QCOMPARE(searches(), 0);
    // The status already says so while the wait is pending, although no request has been sent.
    QTRY_COMPARE(textOf(client.find("searchStatus")), QStringLiteral("Searching..."));

    QVERIFY(debouncer.fire());
    QTRY_VERIFY(shown(client.find("searchResult-bruno")));
    QCOMPARE(searches(), 1);
    // The network log must end with the search, so this holds only while nothing else is sent
    // after it.
    QCOMPARE(client.network().sent().last().url.query(), QStringLiteral("q=br"));
    QVERIFY(shown(client.find("openDirectMessageButton-bruno")));
    QCOMPARE(textOf(client.find("openDirectMessageButton-bruno")), QStringLiteral("Open"));
    QVERIFY(shown(client.find("incomingRequest-dana")));

    // One character again: the rows go and nothing more is asked.
    QTest::keyClick(&client.window(), Qt::Key_Backspace);
    QTRY_VERIFY(!shown(client.find("searchResult-bruno")));
    QVERIFY(!debouncer.pending());
    QCOMPARE(searches(), 1);

    const QString shot = QDir::temp().filePath(QStringLiteral("contact-panel.png"));
    // Brings the query back to "br", so that the saved picture shows the result rows.
    QTest::keyClick(&client.window(), Qt::Key_R);
    QVERIFY(debouncer.fire());
    QTRY_VERIFY(shown(client.find("searchResult-bruno")));
    QQuickItem* scroller = client.find("contactPanelScroller");
    QVERIFY(scroller);
    // Content height less visible height is the offset of the lower end: 900 of content in a view
    // of 600 scrolls to 300.
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
    // Only the grabbing and saving are checked; the picture itself is not compared with anything.
    QVERIFY(client.window().grabWindow().save(shot));

    // An invite card drawn in the same workspace: the Lounge, which ada can open.
    QQmlComponent component(qmlEngine(client.find("workspaceLayout")));
    // Built with the workspace's own engine, so the card lives among the same QML types and state
    // as the rest of the window.
    component.setData("import Murmela.Home\nInviteCard { code: \"lounge-demo\"; width: 320 }\n", QUrl());
    // The pointer owns the card, as the visual parent set below does not. Declared after the
    // client, it is released before the window goes.
    std::unique_ptr<QObject> object(component.create());
    auto* card = qobject_cast<QQuickItem*>(object.get());
    QVERIFY2(card, qPrintable(component.errorString()));
    card->setParentItem(client.window().contentItem());
    // The details come by a lookup, so the first text is polled; once it shows, the others can be
    // read at once.
    QTRY_COMPARE(textOf(card->findChild<QQuickItem*>("inviteStatus")), QStringLiteral("Permanent invite"));
    QCOMPARE(textOf(card->findChild<QQuickItem*>("inviteServerName")), QStringLiteral("Murmela Lounge"));
    QQuickItem* button = card->findChild<QQuickItem*>("inviteJoinButton");
    QCOMPARE(textOf(button), QStringLiteral("Open")); // ada is in the Lounge
    QVERIFY(button->isEnabled());
    QVERIFY(!card->property("unavailable").toBool());
    QVERIFY(client.window().grabWindow().save(QDir::temp().filePath(QStringLiteral("invite-card.png"))));
  }
};

QTEST_MAIN(ContactPanelQmlTest)
#include "tst_contact_panel_qml.moc"
