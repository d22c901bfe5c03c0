#include "app/ClientLayerHolder.h"
#include "core/ClientContext.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/storage/LocalStorage.h"
#include "host/CoreServices.h"
#include "host/HostConfig.h"
#include "host/HostRuntime.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::host;

namespace {
// The host's window, tray and client layer against a service that never answers: the client stays
// signed out. Tests run offscreen, where no tray host exists.
struct RuntimeFixture {
  HostConfig config = buildHostConfig({QUrl("http://127.0.0.1:9"), QUrl("https://www.example.org")});
  PlatformServices services;
  std::unique_ptr<HostRuntime> host;

  RuntimeFixture() {
    services.add(std::make_unique<DeepLinkService>(QStringList{"murmela"}, QStringList{}));
    services.add(std::make_unique<WindowService>("main"));
    host = std::make_unique<HostRuntime>(config, services, false);
  }
  void storePresence(const QString& presence) {
    LocalStorage(LocalStorage::defaultFilePath()).setItem(PresencePreferenceStore::storageKey, presence);
  }
};
} // namespace

class HostRuntimeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // The client reads the service's place as the program does, from the environment.
    qputenv("MURMELA_SERVICE_URL", "http://127.0.0.1:9");
  }
  void init() { QFile::remove(LocalStorage::defaultFilePath()); }

  // The client syncs the tray menu as its layer starts; that first sync must find the tray, or a stored
  // presence stays unshown until the next change.
  void firstTraySyncReachesTheTray() {
    QTest::failOnWarning(QRegularExpression("tray menu sync failed"));
    RuntimeFixture f;
    f.storePresence("dnd");
    QString error;
    QVERIFY2(f.host->start({"murmela"}, &error), qPrintable(error));
    QVERIFY(f.host->client()->current()->isLoaded());
    QVERIFY(f.host->tray()->entry("presence_dnd")->isChecked());
    QVERIFY(!f.host->tray()->entry("presence_online")->isChecked());
    QVERIFY(!f.host->tray()->entry("logout")->isEnabled());

    // A reloaded layer syncs again and finds the same tray.
    f.storePresence("idle");
    QSignalSpy reloaded(f.host->client(), &ClientLayerHolder::reloaded);
    f.host->client()->current()->context()->requestReload();
    QVERIFY(reloaded.wait());
    QVERIFY(f.host->tray()->entry("presence_idle")->isChecked());
  }

  // Without a tray host, closing and "--hidden" minimise: the window must stay reachable.
  void hiddenWithoutTrayHost_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QWindow::Visibility>("visibility");
    QTest::newRow("plain") << QStringList{"murmela"} << QWindow::Windowed;
    QTest::newRow("hidden") << QStringList{"murmela", "--hidden"} << QWindow::Minimized;
  }
  void hiddenWithoutTrayHost() {
    QFETCH(QStringList, arguments);
    QFETCH(QWindow::Visibility, visibility);
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    RuntimeFixture f;
    QString error;
    QVERIFY2(f.host->start(arguments, &error), qPrintable(error));
    QVERIFY(f.host->tray());
    QCOMPARE(f.host->window().closeBehaviour(), MainWindow::CloseBehaviour::Minimise);
    QCOMPARE(f.host->window().visibility(), visibility);
    f.host->window().close();
    QCOMPARE(f.host->window().visibility(), QWindow::Minimized);
  }
};

QTEST_MAIN(HostRuntimeTest)
#include "tst_host_runtime.moc"
