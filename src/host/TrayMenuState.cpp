/*
 * Applies sign-in state and presence to existing tray actions. It does not own them: the QPointers
 * turn null when an action is deleted, and each step checks for that before touching it.
 */
#include "TrayMenuState.h"

#include <QDebug>

namespace murmela::host {

TrayMenuState::TrayMenuState(QAction* presenceSubmenu, QAction* logout,
                             const std::array<QAction*, 4>& presenceItems) :
    m_presenceSubmenu(presenceSubmenu),
    m_logout(logout) {
  for (std::size_t i = 0; i < presenceItems.size(); ++i)
    m_presenceItems[i] = presenceItems[i];
}

QString TrayMenuState::normalisePresence(const QString& text) {
  for (const QString& value : presenceValues) {
    if (text == value)
      return value;
  }
  qWarning().noquote() << "[app] unknown presence preference received:" << ('"' + text + '"');
  return presenceValues.front();
}

bool TrayMenuState::setPresence(const QString& text) {
  const QString presence = normalisePresence(text);
  // Comparing with the normalised value leaves one item checked. setChecked does not emit
  // triggered, so the tray sends no action back to the client.
  for (std::size_t i = 0; i < m_presenceItems.size(); ++i) {
    if (!m_presenceItems[i])
      return false;
    m_presenceItems[i]->setChecked(presenceValues[i] == presence);
  }
  return true;
}

bool TrayMenuState::sync(bool isAuthenticated, const QString& presencePreference) {
  // Steps are applied in order and not undone: if logout is gone, the submenu has already changed
  // when this returns false.
  if (!m_presenceSubmenu)
    return false;
  m_presenceSubmenu->setEnabled(isAuthenticated);
  if (!m_logout)
    return false;
  m_logout->setEnabled(isAuthenticated);
  return setPresence(presencePreference);
}

} // namespace murmela::host
