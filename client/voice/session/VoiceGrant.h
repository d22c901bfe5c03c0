#pragma once

#include "core/state/VoiceRosterStore.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace murmela::voice {

// The service's answer to a join: where the media room is and what the user may do there.
struct VoiceGrant {
  QString token;
  QString url;
  QList<VoiceParticipant> participants;
  bool canPublishMicrophone = true;
  bool canShareScreen = false;

  // Empty when url or token is not a non-empty string; a missing flag takes its default (screen share:
  // allowed in a channel, not in a conversation call).
  static std::optional<VoiceGrant> fromJson(const QJsonValue& value, bool channelScope);
};

// A roster read ({userId, displayName, avatarUrl} entries); entries without an id are skipped.
QList<VoiceParticipant> participantsFromJson(const QJsonValue& value);

} // namespace murmela::voice
