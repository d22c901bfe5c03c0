#include "desktop/HostEventSubscription.h"
#include "host/AutostartService.h"
#include "host/CoreServices.h"
#include "host/DesktopHostBridge.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;
using namespace murmela::host;

namespace {
HostResult await(QFuture<HostResult> future) {
  future.waitForFinished();
  return future.result();
}

// Records every operation that reaches it, so a test can tell refused calls from forwarded ones.
class RecordingService : public PlatformService {
public:
  explicit RecordingService(QString name) : m_name(std::move(name)) {}
  QString name() const override { return m_name; }
  QFuture<HostResult> call(const QString& operation, const QJsonObject&) override {
    calls << operation;
    return readyHostResult(HostResult::success(operation));
  }
  QStringList calls;

private:
  QString m_name;
};
} // namespace

class HostBridgeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void allowList_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("window minimize") << "window"
                                     << "minimize" << true;
    QTest::newRow("window start_dragging") << "window"
                                           << "start_dragging" << true;
    QTest::newRow("window set_size") << "window"
                                     << "set_size" << false;
    QTest::newRow("window destroy") << "window"
                                    << "destroy" << false;
    QTest::newRow("autostart enable") << "autostart"
                                      << "enable" << true;
    QTest::newRow("deep-link get_current") << "deep-link"
                                           << "get_current" << true;
    QTest::newRow("deep-link register") << "deep-link"
                                        << "register" << false;
    QTest::newRow("global-shortcut register") << "global-shortcut"
                                              << "register" << true;
    QTest::newRow("global-shortcut unregister_all") << "global-shortcut"
                                                    << "unregister_all" << false;
    QTest::newRow("notification notify") << "notification"
                                         << "notify" << true;
    QTest::newRow("updater check") << "updater"
                                   << "check" << false;
    QTest::newRow("shell execute") << "shell"
                                   << "execute" << false;
    QTest::newRow("fs read") << "fs"
                             << "read_file" << false;
    QTest::newRow("case matters") << "Window"
                                  << "minimize" << false;
  }
  void allowList() {
    QFETCH(QString, service);
    QFETCH(QString, operation);
    QFETCH(bool, allowed);
    CommandDispatcher commands;
    PlatformServices services;
    auto recorder = std::make_unique<RecordingService>(service);
    RecordingService* recorded = recorder.get();
    services.add(std::move(recorder));
    DesktopHostBridge bridge(commands, services, AllowList::mainWindow());

    const HostResult result = await(bridge.call(service, operation));
    QCOMPARE(result.ok, allowed);
    QCOMPARE(recorded->calls.size(), allowed ? 1 : 0);
    if (!allowed)
      QCOMPARE(result.error, QStringLiteral("%1.%2 not allowed on window \"main\"").arg(service, operation));
  }

  void commandsWithoutHandlerAnswerAsUnknown() {
    CommandDispatcher commands;
    PlatformServices services;
    commands.registerCommand("sync_tray_menu_state",
                             [](const QJsonObject&) { return readyHostResult(HostResult::success()); });
    DesktopHostBridge bridge(commands, services, AllowList::mainWindow());
    QVERIFY(await(bridge.invoke("sync_tray_menu_state")).ok);
    for (const QString& name : {QStringLiteral("open_external_url"), QStringLiteral("install_app_update"),
                                QStringLiteral("no_such_command")}) {
      const HostResult result = await(bridge.invoke(name));
      QVERIFY(!result.ok);
      QCOMPARE(result.error, QStringLiteral("command %1 not found").arg(name));
    }
  }

  void eventsReachListenersUntilTheyStop() {
    CommandDispatcher commands;
    PlatformServices services;
    DesktopHostBridge bridge(commands, services, AllowList::mainWindow());
    QList<QJsonValue> received;
    {
      HostEventSubscription subscription(&bridge, "murmela://tray-action",
                                         [&](const QJsonValue& payload) { received << payload; });
      bridge.emitEvent("murmela://tray-action", QJsonObject{{"kind", "logout"}});
      bridge.emitEvent("murmela://updater-progress", 5);
      QCOMPARE(bridge.listenerCount(), 1);
    }
    bridge.emitEvent("murmela://tray-action", QJsonObject{{"kind", "logout"}});
    QCOMPARE(received.size(), 1);
    QCOMPARE(bridge.listenerCount(), 0);

    // A listener that stops listening while it runs does not disturb the others.
    HostBridge::ListenerId first = 0;
    int secondCalls = 0;
    first = bridge.listen("e", [&](const QJsonValue&) { bridge.unlisten(first); });
    bridge.listen("e", [&](const QJsonValue&) { ++secondCalls; });
    bridge.emitEvent("e", {});
    bridge.emitEvent("e", {});
    QCOMPARE(secondCalls, 2);
  }

  void deepLinksThatStartedTheProcess() {
    DeepLinkService none({"murmela"}, {"/usr/bin/murmela", "--hidden"});
    QCOMPARE(await(none.call("get_current", {})).value, QJsonValue(QJsonValue::Null));
    DeepLinkService some({"murmela"},
                         {"/usr/bin/murmela", "murmela://invite/abc", "https://x", "MURMELA:auth?code=1"});
    QCOMPARE(await(some.call("get_current", {})).value.toArray(),
             QJsonArray({"murmela://invite/abc", "MURMELA:auth?code=1"}));
  }

  void autostartEntryStartsHidden() {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    AutostartService autostart("com.example.test", "/opt/My Apps/murmela", {"--hidden"});
    QVERIFY(!await(autostart.call("is_enabled", {})).value.toBool());
    QVERIFY(await(autostart.call("enable", {})).ok);
    QVERIFY(await(autostart.call("is_enabled", {})).value.toBool());
    QFile entry(autostart.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("\nExec=\"/opt/My Apps/murmela\" --hidden\n"));
    entry.close();
    QVERIFY(await(autostart.call("disable", {})).ok);
    QVERIFY(!QFile::exists(autostart.entryPath()));
    QVERIFY(await(autostart.call("disable", {})).ok); // already off is fine
  }
};

QTEST_GUILESS_MAIN(HostBridgeTest)
#include "tst_host_bridge.moc"
