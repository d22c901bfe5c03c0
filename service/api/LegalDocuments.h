#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace murmela::service {

// The legal catalog: documents a new account must accept at their current version.
QJsonArray legalDocuments();

} // namespace murmela::service
