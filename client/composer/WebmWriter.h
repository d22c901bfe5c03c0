#pragma once

#include <QByteArray>
#include <QList>

namespace murmela::composer {

// A WebM file of one Opus track (48 kHz mono) from its packets of 20 ms each.
QByteArray writeOpusWebm(const QList<QByteArray>& packets, int preSkip);

} // namespace murmela::composer
