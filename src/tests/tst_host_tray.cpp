/*
 * Tests the tray icon's menu and the command that keeps it in step with the client. A fixture
 * builds a real tray whose callbacks only write down what they were asked to do, so a test
 * triggers a menu entry or a click and then compares the recorded calls. In the other direction
 * the tests send the sync command with the sign-in state and presence, then read the menu entries
 * back. Each test or row builds its own fixture, so nothing carries over between them.
 */
#include "host/AppIcon.h"
#include "host/Tray.h"
#include "host/TrayCommands.h"

#include <QJsonDocument>
#include <QtTest>

using namespace murmela;
using namespace murmela::host;

namespace {
// The callbacks capture this, so the fixture must stay where it was built. Show, toggle and quit
// go into calls, while actions meant for the client go into actions as compact JSON, whose keys
// come out sorted and so compare as plain text.
struct TrayFixture {
  QStringList calls;
  QList<QByteArray> actions;
  std::unique_ptr<Tray> tray;

  TrayFixture() {
    QString error;
    tray = Tray::create(applicationIcon(),
                        {[this] { calls << "show"; }, [this] { calls << "toggle"; },
                         [this](const QJsonObject& action) {
                           actions << QJsonDocument(action).toJson(QJsonDocument::Compact);
                         },
                         [this] { calls << "quit"; }},
                        &error);
  }
  // Joins all checked entries with "+", so two checks at once would read like "online+dnd" and
  // fail a comparison with a single value. With none checked the result is empty.
  QString checked() const {
    QString result;
    for (const QString& value : TrayMenuState::presenceValues) {
      if (tray->entry("presence_" + value)->isChecked())
        result += result.isEmpty() ? value : "+" + value;
    }
    return result;
  }
  // Position 1 is the presence submenu, an order that menuAtCreation() pins down.
  bool submenuEnabled() const { return tray->menu()->actions().at(1)->isEnabled(); }
  // Goes through the same command the client calls, with the tray's state looked up at call time,
  // and reads the answer straight from the future.
  HostResult sync(const QJsonObject& args) {
    auto future = syncTrayMenuStateCommand([this] { return tray->state(); })(args);
    return future.result();
  }
};
} // namespace

class HostTrayTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Before the first sync the tray acts as signed out: presence and logout are disabled, "online"
  // is checked, and quit still works.
  void menuAtCreation() {
    TrayFixture f;
    QVERIFY(f.tray);
    const QList<QAction*> top = f.tray->menu()->actions();
    QCOMPARE(top.size(), 5);
    QCOMPARE(top[0]->objectName(), QStringLiteral("show"));
    QCOMPARE(top[0]->text(), QStringLiteral("Murmela'i Göster"));
    QVERIFY(top[1]->menu());
    QCOMPARE(top[1]->text(), QStringLiteral("Durum değiştir"));
    QVERIFY(!top[1]->isEnabled());
    QVERIFY(top[2]->isSeparator());
    QCOMPARE(top[3]->objectName(), QStringLiteral("logout"));
    QCOMPARE(top[3]->text(), QStringLiteral("Çıkış yap"));
    QVERIFY(!top[3]->isEnabled());
    QCOMPARE(top[4]->objectName(), QStringLiteral("quit"));
    QCOMPARE(top[4]->text(), QStringLiteral("Uygulamayı kapat"));
    QVERIFY(top[4]->isEnabled());

    const QList<QAction*> presence = top[1]->menu()->actions();
    QStringList ids, labels;
    for (QAction* item : presence) {
      ids << item->objectName();
      labels << item->text();
      QVERIFY(item->isCheckable());
      QVERIFY(item->shortcut().isEmpty());
    }
    QCOMPARE(ids, QStringList({"presence_online", "presence_idle", "presence_dnd", "presence_offline"}));
    QCOMPARE(labels, QStringList({"Çevrim içi", "Dışarıda", "Meşgul", "Çevrim dışı"}));
    QCOMPARE(f.checked(), QStringLiteral("online"));
    QCOMPARE(f.tray->icon()->toolTip(), QStringLiteral("Murmela"));
  }

  // Without an icon no tray is made: the result is null and the error text is filled in.
  void missingIconFailsTheStart() {
    QString error;
    QVERIFY(!Tray::create(QIcon(), {}, &error));
    QVERIFY(!error.isEmpty());
  }

  // Sign-in alone decides what is enabled, and the presence is checked even when signed out. A
  // value that is unknown, empty or in the wrong case falls back to "online" with a warning, and
  // the command still succeeds.
  void syncTransitions_data() {
    QTest::addColumn<bool>("authenticated");
    QTest::addColumn<QString>("presence");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("warns");
    QTest::newRow("signed in dnd") << true << "dnd" << true << "dnd" << false;
    QTest::newRow("signed in offline") << true << "offline" << true << "offline" << false;
    QTest::newRow("signed out") << false << "online" << false << "online" << false;
    QTest::newRow("signed out keeps preference") << false << "idle" << false << "idle" << false;
    QTest::newRow("unknown value") << true << "busy" << true << "online" << true;
    QTest::newRow("wrong case") << true << "DND" << true << "online" << true;
    QTest::newRow("empty") << true << "" << true << "online" << true;
  }
  void syncTransitions() {
    QFETCH(bool, authenticated);
    QFETCH(QString, presence);
    QFETCH(bool, enabled);
    QFETCH(QString, checked);
    QFETCH(bool, warns);
    TrayFixture f;
    // Starts from "idle" because a new tray already shows "online"; without this step the rows
    // that expect "online" would pass even if the sync did nothing.
    f.sync({{"isAuthenticated", true}, {"presencePreference", "idle"}});
    // Has to be set up before the sync that warns. QtTest also fails the row if the announced
    // warning does not come.
    if (warns)
      QTest::ignoreMessage(QtWarningMsg,
                           qPrintable("[app] unknown presence preference received: \"" + presence + "\""));
    const HostResult result = f.sync({{"isAuthenticated", authenticated}, {"presencePreference", presence}});
    QVERIFY(result.ok);
    QCOMPARE(result.value, QJsonValue(QJsonValue::Null));
    QCOMPARE(f.submenuEnabled(), enabled);
    QCOMPARE(f.tray->entry("logout")->isEnabled(), enabled);
    QCOMPARE(f.checked(), checked);
    QVERIFY(f.tray->entry("show")->isEnabled());
    QVERIFY(f.tray->entry("quit")->isEnabled());
  }

  // Three refusals come from the input: no tray state to work on, a missing sign-in flag, and a
  // flag given as text instead of a boolean.
  void syncRejections() {
    TrayFixture f;
    const auto missingState = syncTrayMenuStateCommand([] { return nullptr; })(
        {{"isAuthenticated", true}, {"presencePreference", "online"}});
    QCOMPARE(missingState.result().error, QStringLiteral("state not managed: TrayMenuState"));
    QVERIFY(!f.sync({{"presencePreference", "online"}}).ok);
    QVERIFY(!f.sync({{"isAuthenticated", "yes"}, {"presencePreference", "online"}}).ok);

    // A menu entry that went away makes the command fail with the host's message.
    delete f.tray->entry("presence_dnd");
    const HostResult broken = f.sync({{"isAuthenticated", true}, {"presencePreference", "dnd"}});
    QVERIFY(!broken.ok);
    QCOMPARE(broken.error, QStringLiteral("Tray menüsü güncellenemedi."));
  }

  void menuActionsAndPayloads() {
    TrayFixture f;
    f.sync({{"isAuthenticated", true}, {"presencePreference", "online"}});
    f.tray->entry("presence_dnd")->trigger();
    // The check moves at once, before the client has answered.
    QCOMPARE(f.checked(), QStringLiteral("dnd"));
    // The action is still sent again, which is why the expected list below holds the same presence
    // twice.
    f.tray->entry("presence_dnd")->trigger(); // picking the checked item keeps it checked
    QCOMPARE(f.checked(), QStringLiteral("dnd"));
    f.tray->entry("logout")->trigger();
    f.tray->entry("show")->trigger();
    f.tray->entry("quit")->trigger();
    // An id that belongs to no entry is ignored: it adds nothing to either list.
    f.tray->handleMenuEntry("unknown_id");
    // Both kinds of action have the same two keys; logout carries a null presence. Show and quit
    // are handled in the host and send no action.
    QCOMPARE(f.actions, QList<QByteArray>({R"({"kind":"setPresence","presence":"dnd"})",
                                           R"({"kind":"setPresence","presence":"dnd"})",
                                           R"({"kind":"logout","presence":null})"}));
    QCOMPARE(f.calls, QStringList({"show", "quit"}));
    // Logout leaves the menu as it is until the client syncs.
    QVERIFY(f.tray->entry("logout")->isEnabled());
  }

  // Only a plain click, which Qt reports as Trigger, toggles the window; the other four reasons
  // must leave calls empty.
  void onlyPrimaryClickToggles() {
    TrayFixture f;
    for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick,
                        QSystemTrayIcon::Unknown})
      f.tray->handleActivation(reason);
    QVERIFY(f.calls.isEmpty());
    f.tray->handleActivation(QSystemTrayIcon::Trigger);
    QCOMPARE(f.calls, QStringList{"toggle"});
  }
};

QTEST_MAIN(HostTrayTest)
#include "tst_host_tray.moc"
