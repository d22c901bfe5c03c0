#pragma once

#include "core/api/ServerRecords.h"
#include "core/api/SocialRecords.h"

#include <QString>

#include <functional>

namespace murmela::voice {

// The label of the joined room: "Server / channel" for a voice channel (the first server, in list
// order, that has it), the call's name for a conversation; empty when nothing is joined.
struct VoiceLocationInput {
  QString scope; // "channel", "conversation" or empty
  QString channelId;
  QString conversationId;
  QList<Server> servers;
  std::function<QList<Channel>(const QString& serverId)> channels;
  const ConversationSummary* conversation = nullptr;
};

QString voiceLocation(const VoiceLocationInput& input);

} // namespace murmela::voice
