/*
 * Settles once, at creation, which backend serves the program, and always hands back a usable
 * object. Whatever cannot be served, be it an unknown choice or X grabs without an X connection,
 * ends in a backend that refuses each registration through its callback, so callers need no null
 * check.
 */
#include "ShortcutBackendFactory.h"

#include "PortalShortcutBackend.h"
#include "X11ShortcutBackend.h"

#include <QDebug>
#include <QGuiApplication>

namespace murmela::host {

namespace {
class UnavailableShortcutBackend : public ShortcutBackend {
public:
  explicit UnavailableShortcutBackend(QString platform) : m_platform(std::move(platform)) {}
  void registerShortcut(const QString&, const Shortcut&, Done done) override {
    done(false, QStringLiteral("global shortcuts are not available on the %1 platform").arg(m_platform));
  }
  void unregisterShortcut(const QString&) override {}

private:
  QString m_platform;
};
} // namespace

std::unique_ptr<ShortcutBackend> createShortcutBackend() {
  const QString platform = QGuiApplication::platformName();
  QString choice = qEnvironmentVariable("MURMELA_SHORTCUT_BACKEND");
  // An empty variable counts as unset. The prefix test also accepts platform names such as
  // wayland-egl.
  if (choice.isEmpty())
    choice = platform == QLatin1String("xcb")                ? QStringLiteral("x11")
             : platform.startsWith(QLatin1String("wayland")) ? QStringLiteral("portal")
                                                             : QString();
  if (choice == QLatin1String("portal")) {
    qInfo().noquote() << "[shortcuts] global shortcuts through the desktop portal";
    return std::make_unique<PortalShortcutBackend>(QDBusConnection::sessionBus());
  }
  if (choice == QLatin1String("x11")) {
    // Null when Qt does not run on X: choosing x11 under Wayland falls through to the refusing
    // backend.
    if (auto backend = X11ShortcutBackend::forApplication()) {
      qInfo().noquote() << "[shortcuts] global shortcuts through X key grabs";
      return backend;
    }
  }
  return std::make_unique<UnavailableShortcutBackend>(platform);
}

} // namespace murmela::host
