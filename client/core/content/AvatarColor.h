#pragma once

#include <QColor>
#include <QString>

namespace murmela {

// A user's picture colour when there is no picture: one of six blues, stable for the id.
QColor avatarColor(const QString& userId);

} // namespace murmela
