#include "HostDiagnostics.h"

#include "core/ClientContext.h"
#include "core/state/ToastStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace murmela::host {

long peakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

namespace {

bool prepareState(const QString& state, ClientContext* context) {
  if (state.isEmpty() || state == QLatin1String("frame"))
    return true;
  if (state == QLatin1String("toasts") && context) {
    context->toasts()->success(QStringLiteral("Davet kabul edildi"));
    context->toasts()->error(QStringLiteral("Mesaj gönderilemedi. Tekrar deneyin."));
    context->toasts()->info(QStringLiteral("Bağlantı yeniden kuruldu"));
    return true;
  }
  return false;
}

} // namespace

bool installDiagnostics(QQuickWindow& window, ClientContext* context) {
  if (qEnvironmentVariableIsSet("MURMELA_EXIT_AFTER_FIRST_FRAME")) {
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [] {
          std::printf("[app] first frame; peak RSS %ld KiB\n", peakResidentKiB());
          std::fflush(stdout);
          QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
  }
  const QString screenshot = qEnvironmentVariable("MURMELA_SCREENSHOT");
  if (screenshot.isEmpty())
    return true;
  if (!prepareState(qEnvironmentVariable("MURMELA_SCREENSHOT_STATE"), context))
    return false;
  // A few frames let layouts and images settle before the capture.
  auto frames = std::make_shared<int>(0);
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&window, screenshot, frames] {
    if (++*frames != 3)
      return;
    QTimer::singleShot(0, &window, [&window, screenshot] {
      const bool saved = window.grabWindow().save(screenshot);
      std::fprintf(saved ? stdout : stderr, "[app] screenshot %s %s\n", saved ? "saved to" : "failed for",
                   qPrintable(screenshot));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  });
  // Offscreen windows draw only when asked.
  auto* ticker = new QTimer(&window);
  QObject::connect(ticker, &QTimer::timeout, &window, &QQuickWindow::update);
  ticker->start(50);
  return true;
}

} // namespace murmela::host
