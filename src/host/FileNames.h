#pragma once

#include <QByteArray>
#include <QString>

namespace murmela::host {

// A name offered by the service, made fit to suggest in a save dialog: no path separators, no control
// characters, no leading dots, never empty and never a reserved device name.
QString sanitizeFileName(const QString& name);

// A path as the system stores it (bytes), read as UTF-8 with U+FFFD for every invalid sequence.
QString targetPathToString(const QByteArray& nativePath);

} // namespace murmela::host
