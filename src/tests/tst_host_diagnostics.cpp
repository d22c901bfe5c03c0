#include "ClientQueries.h"
#include "ClientStateWatcher.h"
#include "ScreenshotStates.h"
#include "ServiceProcess.h"
#include "app/ClientLayerHolder.h"
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "host/CoreServices.h"
#include "host/HostConfig.h"
#include "host/HostRuntime.h"

#include <QUuid>
#include <QtTest>

using namespace murmela;
using namespace murmela::diagnostics;
using namespace murmela::host;

class HostDiagnosticsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // A name of its own keeps stored sign-ins of earlier runs (storage and keyring) out of this one.
    QCoreApplication::setApplicationName("tst_host_diagnostics-" +
                                         QUuid::createUuid().toString(QUuid::Id128));
  }

  // The layer is replaced the moment the first one has signed in, before its workspace is ready: the
  // state must be finished and judged in the new layer, not through the destroyed one's context.
  void workspaceStateFollowsAReload() {
    testing::ServiceProcess service({"--seed", "demo"});
    QVERIFY2(service.start(), qPrintable(service.output()));
    // The client reads the service's place as the program does, from the environment.
    qputenv("MURMELA_SERVICE_URL", service.baseUrl().toString().toUtf8());
    const HostConfig config = buildHostConfig({service.baseUrl(), QUrl("https://www.example.org")});
    PlatformServices services;
    services.add(std::make_unique<DeepLinkService>(QStringList{"murmela"}, QStringList{}));
    services.add(std::make_unique<WindowService>("main"));
    HostRuntime host(config, services, false);
    QString error;
    QVERIFY2(host.start({"murmela"}, &error), qPrintable(error));
    ClientLayerHolder& holder = *host.client();

    ClientContext* first = holder.current()->context();
    QObject::connect(
        first->authStore(), &AuthStore::isAuthenticatedChanged, first, [first] { first->requestReload(); },
        Qt::SingleShotConnection);
    ScreenshotSettings settings;
    settings.user = "ada";
    settings.password = qEnvironmentVariable("MURMELA_DEMO_PASSWORD", "murmela-demo");
    ClientStateWatcher watcher(holder, workspaceState(settings, host.window()), 20);
    QSignalSpy ready(&watcher, &ClientStateWatcher::ready);
    QSignalSpy reloaded(&holder, &ClientLayerHolder::reloaded);

    QVERIFY(reloaded.wait(30000));
    QVERIFY(ready.isEmpty());
    QVERIFY(ready.wait(60000));
    QCOMPARE(holder.reloads(), 1);
    QVERIFY(holder.current()->context()->authStore()->isAuthenticated());
    QVERIFY(workspaceInteractive(host.window(), holder.current()->context()));
  }
};

QTEST_MAIN(HostDiagnosticsTest)
#include "tst_host_diagnostics.moc"
