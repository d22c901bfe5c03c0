#pragma once

#include <QString>
#include <QVariantMap>

namespace murmela::voice {

// What one participant's card in the room view says.
struct ParticipantCardState {
  bool locallyMuted = false;
  bool speaking = false; // highlighted
  QString stateKey;
  QString noteKey;
  bool operator==(const ParticipantCardState&) const = default;
  QVariantMap toMap() const;
};

// Locally muted only counts for others; a locally muted speaker is not shown as speaking.
ParticipantCardState participantCardState(bool isSelf, bool inLocalMuteList, bool isMuted, bool isSpeaking);

} // namespace murmela::voice
