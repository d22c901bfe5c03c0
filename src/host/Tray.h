#pragma once

#include "TrayMenuState.h"

#include <QJsonObject>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace murmela::host {

// The tray icon with its presence menu. A primary click toggles the window; the menu opens on the
// secondary click.
class Tray : public QObject {
  Q_OBJECT
public:
  struct Actions {
    std::function<void()> showMainWindow;
    std::function<void()> toggleMainWindow;
    std::function<void(const QJsonObject& trayAction)> sendTrayAction;
    std::function<void()> quit;
  };

  // Fails (null, with a reason) when the icon image is missing.
  static std::unique_ptr<Tray> create(const QIcon& icon, Actions actions, QString* error);
  ~Tray() override;

  QMenu* menu() const { return m_menu.get(); }
  QSystemTrayIcon* icon() const { return m_icon.get(); }
  TrayMenuState* state() const { return m_state.get(); }
  QAction* entry(const QString& id) const;

  void handleMenuEntry(const QString& id);
  void handleActivation(QSystemTrayIcon::ActivationReason reason);
  void handlePresenceMenuAction(const QString& presence);

  static QJsonObject trayAction(const QString& kind, const QString& presence);

private:
  Tray(Actions actions);

  Actions m_actions;
  std::unique_ptr<QMenu> m_menu;
  std::unique_ptr<QMenu> m_presenceMenu;
  std::unique_ptr<QSystemTrayIcon> m_icon;
  std::unique_ptr<TrayMenuState> m_state;
};

} // namespace murmela::host
