#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace murmela::host {

// One entry of the portal's shortcut lists (D-Bus type "(sa{sv})"): an id and its properties such as
// "description" and "preferred_trigger" (or "trigger_description" when the portal reports it back).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Registers the list with QtDBus; safe to call more than once.
void registerPortalShortcutTypes();

} // namespace murmela::host

Q_DECLARE_METATYPE(murmela::host::PortalShortcut)
Q_DECLARE_METATYPE(murmela::host::PortalShortcutList)
