#pragma once

#include "core/api/NotificationRecords.h"

#include <QString>

#include <functional>

namespace murmela {

struct VoiceParticipant;

// What the hub's event handlers need of parts that arrive later (the voice session, desktop
// notifications). Each part fills in its entries when it is built; an empty entry is skipped, and a
// missing query answers "none".
struct HubEventHooks {
  // The voice room the user is in: its channel, or its conversation; empty when none.
  std::function<QString()> activeVoiceChannelId;
  std::function<QString()> activeVoiceConversationId;
  // The live roster of the room the user is in.
  std::function<void(const VoiceParticipant& participant)> addVoiceParticipant;
  std::function<void(const QString& userId)> removeVoiceParticipant;
  // Started without waiting for it.
  std::function<void()> leaveVoiceChannel;
  // Calls `done` with whether the switch worked.
  std::function<void(const QString& channelId, std::function<void(bool ok)> done)> joinVoiceChannel;
  std::function<void(const QString& serverId, bool isMuted)> syncServerVoiceMuteState;
  std::function<void(const QString& conversationId)> refreshConversationVoiceParticipants;
  // The user's new name and picture in the voice session's own lists.
  std::function<void(const QString& userId, const QString& displayName,
                     const std::optional<QString>& avatarUrl)>
      updateVoiceUserProfile;
  // Offers a notification to the desktop notification service, which decides whether one is shown.
  std::function<void(const Notification& notification)> offerDesktopNotification;

  QString voiceChannelId() const { return activeVoiceChannelId ? activeVoiceChannelId() : QString(); }
  QString voiceConversationId() const {
    return activeVoiceConversationId ? activeVoiceConversationId() : QString();
  }
};

} // namespace murmela
