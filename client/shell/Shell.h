#pragma once

#include "desktop/HostEventSubscription.h"

#include "QuickSwitcher.h"

#include <QObject>
#include <QQmlEngine>

#include <functional>

namespace murmela {

class ClientContext;
class DeepLinkRouter;

// The root view's logic: which stage the window shows, the tray in step with the sign-in and presence,
// tray actions, deep links, the quick switcher and the connection banner's Reconnect.
class Shell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // "signIn" or "workspace"; empty until the stored sign-in has been read.
  Q_PROPERTY(QString stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(murmela::QuickSwitcherModel* quickSwitcher READ quickSwitcher CONSTANT)
  // A reconnect started from the banner is running.
  Q_PROPERTY(bool reconnecting READ isReconnecting NOTIFY reconnectingChanged)
public:
  using Reconnect = std::function<void(std::function<void()> done)>;

  // No default constructor: QML would build its own instance instead of calling create().
  explicit Shell(ClientContext* context);
  ~Shell() override;
  static Shell* create(QQmlEngine* qml, QJSEngine* js);
  // The one shell of a client layer, made on first use.
  static Shell* of(ClientContext* context);

  QString stage() const;
  QuickSwitcherModel* quickSwitcher() const { return m_quickSwitcher; }
  DeepLinkRouter* deepLinks() const { return m_deepLinks; }
  bool isReconnecting() const { return m_reconnecting; }

  // The banner's button: restarts the hub (or what the workspace puts in its place) once at a time.
  Q_INVOKABLE void reconnect();
  // The workspace page replaces the plain hub restart while it needs more (a start without servers).
  void setReconnectOverride(Reconnect reconnect) { m_reconnectOverride = std::move(reconnect); }

  // A tray action payload {kind, presence}; anything unknown is ignored.
  void handleTrayAction(const QJsonValue& payload);

Q_SIGNALS:
  void stageChanged();
  void reconnectingChanged();

private:
  void syncTrayMenuState();
  void wireQuickSwitcher();
  void setReconnecting(bool running);

  ClientContext* m_context;
  QuickSwitcherModel* m_quickSwitcher;
  DeepLinkRouter* m_deepLinks;
  HostEventSubscription m_trayActions;
  Reconnect m_reconnectOverride;
  bool m_reconnecting = false;
};

} // namespace murmela
