/*
 * Hands a link to the system's default browser and returns nothing on success or a message on
 * failure. Success means only that the opener accepted or started, not that a page appeared. On
 * Windows, `program` is used only in the log line.
 */
#include "BrowserLauncher.h"

#include "NativeCommandTexts.h"

#include <QDebug>
#include <QProcess>

#ifdef Q_OS_WIN
#include <QDesktopServices>
#include <QUrl>
#endif

namespace murmela::host {

QString defaultOpenCommand() {
#if defined(Q_OS_MACOS)
  return QStringLiteral("open");
#else
  return QStringLiteral("xdg-open");
#endif
}

std::optional<QString> openUrlInDefaultBrowser(const QString& url, const QString& program) {
#ifdef Q_OS_WIN
  Q_UNUSED(program);
  if (QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)))
    return std::nullopt;
#else
  if (QProcess::startDetached(program, {url}))
    return std::nullopt;
#endif
  qWarning().noquote() << "[commands] could not start" << program;
  return texts::kBrowserLaunchFailed;
}

} // namespace murmela::host
