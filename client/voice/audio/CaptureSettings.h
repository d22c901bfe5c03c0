#pragma once

#include <QMetaType>
#include <QString>

namespace murmela::voice {

struct CaptureSettings {
  // Empty: the system's default input. An id that is not listed falls back to the default as well.
  QString deviceId;
  bool echoCancellation = true;
  bool autoGainControl = true;
  // 100 is as captured; 0-200.
  int inputGainPercent = 100;
};

} // namespace murmela::voice

Q_DECLARE_METATYPE(murmela::voice::CaptureSettings)
