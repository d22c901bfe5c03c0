#pragma once

#include <QAction>
#include <QPointer>
#include <QString>

#include <array>

namespace murmela::host {

// Live handles to the tray menu entries that follow the client's sign-in and presence. Changing an
// entry here changes the menu shown in the tray.
class TrayMenuState {
public:
  static inline const std::array<QString, 4> presenceValues = {
      QStringLiteral("online"), QStringLiteral("idle"), QStringLiteral("dnd"), QStringLiteral("offline")};

  TrayMenuState(QAction* presenceSubmenu, QAction* logout, const std::array<QAction*, 4>& presenceItems);

  // Unknown texts count as "online" and are reported with a warning.
  static QString normalisePresence(const QString& text);

  // Moves the check mark; false when an entry is gone.
  bool setPresence(const QString& text);
  // Applies the client's sign-in state and presence preference; false when any step failed.
  bool sync(bool isAuthenticated, const QString& presencePreference);

private:
  QPointer<QAction> m_presenceSubmenu;
  QPointer<QAction> m_logout;
  std::array<QPointer<QAction>, 4> m_presenceItems;
};

} // namespace murmela::host
