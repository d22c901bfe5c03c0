#include "HostApp.h"

#include "AppIcon.h"
#include "AppIdentity.h"
#include "AutostartService.h"
#include "CoreServices.h"
#include "DesktopHostBridge.h"
#include "EngineUrlPolicy.h"
#include "HostConfig.h"
#include "HostDiagnostics.h"
#include "LinkForwarding.h"
#include "MainWindow.h"
#include "NativeCommands.h"
#include "Tray.h"
#include "TrayCommands.h"
#include "app/ClientLayerHolder.h"

#include <QApplication>
#include <QDebug>
#include <QJsonArray>
#include <QShortcut>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>

namespace murmela::host {

namespace {

[[noreturn]] void failStart(const QString& reason) {
  std::fprintf(stderr, "error while running the application: %s\n", qPrintable(reason));
  std::exit(101);
}

HostConfig buildConfigOnLargeStack(const HostOptions& options) {
  HostConfig config;
  QString panic;
  switch (runOnLargeStack([&] { config = buildHostConfig(options); }, &panic)) {
  case LargeStackOutcome::Done:
    return config;
  case LargeStackOutcome::ThreadUnavailable:
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::abort();
  case LargeStackOutcome::Panicked:
    std::fprintf(stderr, "the generated context panicked during creation: %s\n", qPrintable(panic));
    std::exit(101);
  }
  std::abort();
}

} // namespace

int run(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(kProductName);
  app.setApplicationVersion(kVersion);
  app.setOrganizationDomain(kBundleIdentifier);
  app.setDesktopFileName(kBundleIdentifier);
  app.setQuitOnLastWindowClosed(false);
  app.setWindowIcon(applicationIcon());
  const QStringList arguments = app.arguments();
  HostOptions options = resolveHostOptions(arguments, qEnvironmentVariable("MURMELA_SERVICE_URL"));
  options.acceptLocalDevelopmentCertificates =
      isSwitchedOn(qEnvironmentVariable("MURMELA_ACCEPT_LOCAL_DEV_CERTIFICATES"));

  // Platform services, in their fixed order.
  PlatformServices services;
  auto deepLinks = std::make_unique<DeepLinkService>(QStringList{kDeepLinkScheme}, arguments);
  // Opening a link while Murmela runs starts a second process: it hands the link over and ends.
  const QString linkSocket = defaultLinkSocketName();
  if (!deepLinks->startLinks().isEmpty()) {
    switch (forwardLinks(linkSocket, deepLinks->startLinks())) {
    case ForwardOutcome::Delivered:
      qInfo().noquote() << "[app] link handed to the running Murmela";
      return 0;
    case ForwardOutcome::Refused:
      qWarning().noquote() << "[app] the running Murmela refused the link";
      return 1;
    case ForwardOutcome::NoInstance:
      break;
    }
  }
  services.add(std::move(deepLinks));
  services.add(std::make_unique<PendingService>(QStringLiteral("notification")));
  services.add(std::make_unique<PendingService>(QStringLiteral("global-shortcut")));
  services.add(std::make_unique<AutostartService>(kBundleIdentifier, QCoreApplication::applicationFilePath(),
                                                  QStringList{kHiddenFlag}));
  services.add(std::make_unique<PendingService>(QStringLiteral("updater")));
  services.add(std::make_unique<AppService>());
  services.add(std::make_unique<WindowService>(kMainWindowLabel));

  std::unique_ptr<Tray> tray;
  NativeCommands nativeCommands(
      NativeCommands::Options{options.acceptLocalDevelopmentCertificates, {}, {}, {}});
  CommandDispatcher commands;
  commands.registerCommand(QStringLiteral("sync_tray_menu_state"),
                           syncTrayMenuStateCommand([&tray] { return tray ? tray->state() : nullptr; }));
  nativeCommands.registerWith(commands);

  const HostConfig config = buildConfigOnLargeStack(options);
  qInfo().noquote() << "[app] service" << config.serviceBaseUrl.toString()
                    << (config.policy.isDevelopment() ? "(development policy)" : "");

  MainWindow window;
  DesktopHostBridge bridge(commands, services, config.allowList);
  QObject::connect(&window, &QWindow::activeChanged, &bridge,
                   [&] { bridge.emitEvent(QStringLiteral("window://focus-changed"), window.isActive()); });
  QObject::connect(&window, &MainWindow::resized, &bridge, [&] {
    bridge.emitEvent(
        QStringLiteral("window://resized"),
        QJsonObject{{QStringLiteral("width"), window.width()}, {QStringLiteral("height"), window.height()}});
  });

  // Without a menu bar on Linux, the usual keys still quit and close the window.
  QShortcut quitShortcut(QKeySequence::Quit, &window);
  QObject::connect(&quitShortcut, &QShortcut::activated, &app, [] { QCoreApplication::exit(0); });
  QShortcut closeShortcut(QKeySequence::Close, &window);
  QObject::connect(&closeShortcut, &QShortcut::activated, &window, [&window] { window.close(); });

  EngineUrlPolicy urlPolicy(*config.assets, config.policy);
  window.show();
  ClientLayerHolder client(&window, &bridge, [&](QQmlEngine& engine) { urlPolicy.install(engine); });
  if (!client.current()->isLoaded())
    failStart(QStringLiteral("the client layer did not load: %1").arg(client.current()->errorString()));
  if (!installDiagnostics(window, client.current()->context()))
    failStart(QStringLiteral("unknown screenshot state"));

  // Links opened while this process runs arrive from later processes over the local socket.
  LinkReceiver linkReceiver(linkSocket);
  QObject::connect(&linkReceiver, &LinkReceiver::linksReceived, &bridge, [&bridge](const QStringList& links) {
    showMainWindow();
    bridge.emitEvent(QStringLiteral("deep-link://new-url"), QJsonArray::fromStringList(links));
  });
  linkReceiver.listen();

  // Setup step: the tray, then the "--hidden" rule.
  QString trayError;
  tray = Tray::create(applicationIcon(),
                      {showMainWindow, toggleMainWindow,
                       [&bridge](const QJsonObject& action) {
                         bridge.emitEvent(QStringLiteral("murmela://tray-action"), action);
                       },
                       [] { QCoreApplication::exit(0); }},
                      &trayError);
  if (!tray)
    failStart(trayError);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Hiding without a tray would leave no way back to the window.
    qWarning() << "[app] no system tray on this desktop: closing the window minimises it instead";
    window.setCloseBehaviour(MainWindow::CloseBehaviour::Minimise);
  }
  if (hasHiddenFlag(arguments))
    window.conceal();

  const int status = app.exec();
  tray.reset();
  return status;
}

} // namespace murmela::host
