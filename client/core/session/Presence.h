#pragma once

#include <QColor>
#include <QString>

namespace murmela::presence {

// One of "online", "idle", "dnd", "offline"; anything else is "offline".
QString normalize(const QString& status);
bool isKnown(const QString& status);
// What the user sees of their own status: offline while the hub is down, else their preference.
QString ownDisplayedStatus(const QString& hubStatus, const QString& preference);
// The dictionary key of a status's label, and its colour.
QString labelKey(const QString& status);
QColor color(const QString& status);

} // namespace murmela::presence
