/*
 * Builds the label of the joined room from the input alone, reading no store itself. A
 * conversation falls back from its own name to its members' names and then to a fixed text; a
 * channel is searched for across the servers.
 */
#include "VoiceLocation.h"

namespace murmela::voice {

QString voiceLocation(const VoiceLocationInput& input) {
  if (input.scope == QLatin1String("conversation") && !input.conversationId.isEmpty()) {
    const ConversationSummary* summary = input.conversation;
    if (summary) {
      const QString name = summary->name.value_or(QString()).trimmed();
      // A missing name and one of only spaces are treated alike.
      if (!name.isEmpty())
        return name;
      QStringList names;
      for (const ConversationMember& member : summary->members) {
        // Only the first three members are named: of four, the last is left out.
        if (names.size() == 3)
          break;
        names << member.displayName;
      }
      const QString joined = names.join(QStringLiteral(", "));
      // Empty when there are no members, or just one whose name is blank.
      if (!joined.trimmed().isEmpty())
        return joined;
    }
    return QStringLiteral("Sesli sohbet");
  }
  // An unset channels function would throw when called, so it is tested here as well.
  if (input.scope == QLatin1String("channel") && !input.channelId.isEmpty() && input.channels) {
    for (const Server& server : input.servers) {
      for (const Channel& channel : input.channels(server.id)) {
        if (channel.id == input.channelId && channel.type == QLatin1String("voice"))
          return server.name + QStringLiteral(" / ") + channel.name;
      }
    }
  }
  return {};
}

} // namespace murmela::voice
