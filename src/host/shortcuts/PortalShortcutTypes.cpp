/*
 * Teaches QtDBus to write and read one shortcut as a D-Bus structure, id first and properties
 * second.
 */
#include "PortalShortcutTypes.h"

#include <QDBusMetaType>

namespace murmela::host {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

void registerPortalShortcutTypes() {
  // The list is marshalled through its element type, so both need registering.
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<PortalShortcutList>();
}

} // namespace murmela::host
