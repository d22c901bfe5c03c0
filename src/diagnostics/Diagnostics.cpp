/*
 * Turns environment variables into watchers that end the application once the client reaches a
 * wanted state. One prints a line and exits; the other saves a screenshot, with exit code 1 if
 * saving fails. The watchers are children of the window and do their work from the event loop
 * after installation returns.
 */
#include "Diagnostics.h"

#include "ClientQueries.h"
#include "ClientStateWatcher.h"
#include "ScreenshotStates.h"
#include "host/FirstFrame.h"
#include "host/HostRuntime.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace murmela::diagnostics {

namespace {

void exitWhenWorkspaceReady(host::HostRuntime& host) {
  QQuickWindow& window = host.window();
  auto* watcher = new ClientStateWatcher(
      *host.client(),
      {{}, [&window](ClientContext* context) { return workspaceInteractive(window, context); }}, 5, &window);
  QObject::connect(watcher, &ClientStateWatcher::ready, &window, [] {
    std::printf("[app] workspace interactive; peak RSS %ld KiB\n", host::peakResidentKiB());
    std::fflush(stdout);
    QCoreApplication::exit(0);
  });
}

// A few frames after the state is ready let layouts and images settle before the capture.
void captureWhenReady(QQuickWindow& window, ClientStateWatcher* watcher, const QString& file) {
  QObject::connect(watcher, &ClientStateWatcher::ready, &window, [&window, file] {
    auto frames = std::make_shared<int>(0);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&window, file, frames] {
      // Only the third frame after readiness starts the capture; the counter moves past 3, so
      // later frames cannot start another.
      if (++*frames != 3)
        return;
      // Deferred to the event loop, so the grab does not run inside the frameSwapped handler.
      QTimer::singleShot(0, &window, [&window, file] {
        const bool saved = window.grabWindow().save(file);
        std::fprintf(saved ? stdout : stderr, "[app] screenshot %s %s\n", saved ? "saved to" : "failed for",
                     qPrintable(file));
        QCoreApplication::exit(saved ? 0 : 1);
      });
    });
  });
  // Offscreen windows draw only when asked.
  auto* ticker = new QTimer(&window);
  QObject::connect(ticker, &QTimer::timeout, &window, &QQuickWindow::update);
  ticker->start(50);
}

} // namespace

bool installDiagnostics(host::HostRuntime& host, QString* error) {
  // Being set is enough, whatever the value. A screenshot may be requested as well; whichever
  // finishes first ends the application.
  if (qEnvironmentVariableIsSet("MURMELA_EXIT_WHEN_WORKSPACE_READY"))
    exitWhenWorkspaceReady(host);
  const QString screenshot = qEnvironmentVariable("MURMELA_SCREENSHOT");
  if (screenshot.isEmpty())
    return true;
  const QString name = qEnvironmentVariable("MURMELA_SCREENSHOT_STATE");
  auto state = screenshotState(name, ScreenshotSettings::fromEnvironment(), host.window());
  // The caller's `error` is written without a null test and must be valid.
  if (!state) {
    *error = QStringLiteral("unknown screenshot state: %1").arg(name);
    return false;
  }
  auto* watcher = new ClientStateWatcher(*host.client(), std::move(*state), 50, &host.window());
  captureWhenReady(host.window(), watcher, screenshot);
  return true;
}

} // namespace murmela::diagnostics
