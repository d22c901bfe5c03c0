#pragma once

#include "ShortcutBackend.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantMap>

namespace murmela::host {

// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), the way under
// Wayland. One portal session holds every shortcut; a registration binds the whole set again and counts
// only when the portal's answer lists the shortcut as bound. The portal's Activated and Deactivated
// signals are the presses and releases; a closed session releases what is held and loses every shortcut.
class PortalShortcutBackend : public QObject, public ShortcutBackend {
  Q_OBJECT
public:
  explicit PortalShortcutBackend(QDBusConnection bus, QObject* parent = nullptr);
  ~PortalShortcutBackend() override;

  void registerShortcut(const QString& text, const Shortcut& shortcut, Done done) override;
  void unregisterShortcut(const QString& text) override;

private Q_SLOTS:
  void onResponse(const QDBusMessage& message);
  void onActivated(const QDBusMessage& message);
  void onDeactivated(const QDBusMessage& message);
  void onSessionClosed(const QDBusMessage& message);

private:
  // code 0 is success, 1 cancelled by the user, 2 anything else (also a failed D-Bus call, with its error).
  using Response = std::function<void(uint code, const QVariantMap& results, const QString& error)>;
  using Next = std::function<void(const QString& error)>;

  void checkPortal(Next next);
  void ensureSession(Next next);
  void bind(const QString& text, const QVariantMap& properties, Done done);
  void request(const QString& method, QVariantList arguments, QVariantMap options, Response response);
  void endSession();

  QDBusConnection m_bus;
  QString m_session;
  // Shortcut id (its text) -> the properties it was bound with, to bind the whole set again.
  QHash<QString, QVariantMap> m_bound;
  QSet<QString> m_held;
  // Request token -> what to do with the portal's Response.
  QHash<QString, Response> m_requests;
};

} // namespace murmela::host
