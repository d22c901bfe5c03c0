/*
 * Brings the process up in a fixed order and runs its event loop. After the QApplication exists, a
 * process started with a link first tries to hand it to a running one and leaves before the
 * runtime is built. Otherwise the services are registered, the configuration is built, the runtime
 * is started, and last the socket for later links is opened. The main objects are locals of run(),
 * so they are destroyed in reverse order: the link receiver, the runtime, the services, then the
 * application.
 */
#include "HostApp.h"

#include "AppIcon.h"
#include "AppIdentity.h"
#include "AutostartService.h"
#include "CoreServices.h"
#include "FirstFrame.h"
#include "HostConfig.h"
#include "HostRuntime.h"
#include "LinkForwarding.h"
#include "MainWindow.h"
#include "shortcuts/GlobalShortcutService.h"
#include "shortcuts/ShortcutBackendFactory.h"

#include <QApplication>
#include <QDebug>
#include <QJsonArray>
#include <QPointer>

#include <cstdio>
#include <cstdlib>

namespace murmela::host {

namespace {

// Ends the process through std::exit, so the destructors of run()'s locals do not run, and code
// after a call may assume that the start succeeded.
[[noreturn]] void failStart(const QString& reason) {
  std::fprintf(stderr, "error while running the application: %s\n", qPrintable(reason));
  std::exit(101);
}

HostConfig buildConfigOnLargeStack(const HostOptions& options) {
  HostConfig config;
  QString panic;
  // The lambda fills config from another thread. That needs no lock, because runOnLargeStack()
  // returns only after the thread has ended.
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
  // Reached only if the outcome is none of the listed values; each case above returns or ends the
  // process.
  std::abort();
}

} // namespace

int run(int argc, char** argv, const StartHook& hook) {
  QApplication app(argc, argv);
  app.setApplicationName(kProductName);
  app.setApplicationVersion(kVersion);
  app.setOrganizationDomain(kBundleIdentifier);
  app.setDesktopFileName(kBundleIdentifier);
  // Closing the last window must not end the process, which goes on until something asks the
  // application to exit.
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
  // Only a start that carries a link contacts a running process; without one, this whole step is
  // skipped.
  if (!deepLinks->startLinks().isEmpty()) {
    switch (forwardLinks(linkSocket, deepLinks->startLinks())) {
    case ForwardOutcome::Delivered:
      qInfo().noquote() << "[app] link handed to the running Murmela";
      return 0;
    case ForwardOutcome::Refused:
      qWarning().noquote() << "[app] the running Murmela refused the link";
      return 1;
    // Nobody took the links, so this process starts normally and the service registered below
    // keeps them as its start links.
    case ForwardOutcome::NoInstance:
      break;
    }
  }
  services.add(std::move(deepLinks));
  services.add(std::make_unique<PendingService>(QStringLiteral("notification")));
  auto shortcuts = std::make_unique<GlobalShortcutService>(createShortcutBackend());
  // The pointer is taken before ownership moves to the registry; it is needed later for the event
  // sink, which can be set only once the bridge exists.
  GlobalShortcutService* shortcutService = shortcuts.get();
  services.add(std::move(shortcuts));
  services.add(std::make_unique<AutostartService>(kBundleIdentifier, QCoreApplication::applicationFilePath(),
                                                  QStringList{kHiddenFlag}));
  services.add(std::make_unique<PendingService>(QStringLiteral("updater")));
  services.add(std::make_unique<AppService>());
  services.add(std::make_unique<WindowService>(kMainWindowLabel));

  const HostConfig config = buildConfigOnLargeStack(options);
  qInfo().noquote() << "[app] service" << config.serviceBaseUrl.toString()
                    << (config.policy.isDevelopment() ? "(development policy)" : "");

  HostRuntime host(config, services, options.acceptLocalDevelopmentCertificates);
  // The services outlive the window's bridge: releases sent as the process ends find no bridge.
  shortcutService->setEventSink([bridge = QPointer<DesktopHostBridge>(&host.bridge())](
                                    const QString& event, const QJsonValue& payload) {
    if (bridge)
      bridge->emitEvent(event, payload);
  });
  QString error;
  if (!host.start(arguments, &error))
    failStart(error);
  exitAfterFirstFrameWhenAsked(host.window());
  // The hook shares the error string with start(), so a hook that returns false should fill in its
  // reason.
  if (hook && !hook(host, &error))
    failStart(error);

  // Links opened while this process runs arrive from later processes over the local socket.
  LinkReceiver linkReceiver(linkSocket);
  // The receiver is declared after the host and destroyed before it, so the captured reference
  // stays valid for every call.
  QObject::connect(
      &linkReceiver, &LinkReceiver::linksReceived, &host.bridge(), [&host](const QStringList& links) {
        showMainWindow();
        host.bridge().emitEvent(QStringLiteral("deep-link://new-url"), QJsonArray::fromStringList(links));
      });
  // Listening begins only after the handler is connected and the host has started, so a link
  // cannot arrive before there is something to take it.
  linkReceiver.listen();

  return app.exec();
}

} // namespace murmela::host
