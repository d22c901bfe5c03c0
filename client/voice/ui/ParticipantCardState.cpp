/*
 * Decides what a participant's card shows from four flags. The three outcomes depend on each
 * other: the local mute is settled first, speaking is derived from it, and the state and note keys
 * follow from both.
 */
#include "ParticipantCardState.h"

namespace murmela::voice {

QVariantMap ParticipantCardState::toMap() const {
  return {{QStringLiteral("locallyMuted"), locallyMuted},
          {QStringLiteral("speaking"), speaking},
          {QStringLiteral("stateKey"), stateKey},
          {QStringLiteral("noteKey"), noteKey}};
}

ParticipantCardState participantCardState(bool isSelf, bool inLocalMuteList, bool isMuted, bool isSpeaking) {
  ParticipantCardState card;
  // The user's own card ignores the mute list.
  card.locallyMuted = !isSelf && inLocalMuteList;
  // Reads card.locallyMuted, so it has to follow the line above.
  card.speaking = isSpeaking && !isMuted && !card.locallyMuted;
  if (card.speaking)
    card.stateKey = QStringLiteral("voice.view.stateSpeaking");
  else if (card.locallyMuted)
    card.stateKey = QStringLiteral("voice.view.stateLocallyMuted");
  else if (isMuted)
    card.stateKey = QStringLiteral("voice.view.stateMicOff");
  else
    card.stateKey = QStringLiteral("voice.view.stateReady");
  // Speaking plays no part here: a speaking and a quiet participant share the open-line note.
  if (card.locallyMuted)
    card.noteKey = QStringLiteral("voice.view.noteOnlyYouMuted");
  else if (isMuted)
    card.noteKey = QStringLiteral("voice.view.noteMicOff");
  else
    card.noteKey = QStringLiteral("voice.view.noteLineOpen");
  return card;
}

} // namespace murmela::voice
