/*
 * Reads the voice service's JSON leniently: only a bad url or token makes a grant fail, while a
 * roster entry without an id is dropped and an unusable flag takes its default.
 */
#include "VoiceGrant.h"

#include <QJsonArray>
#include <QJsonObject>

namespace murmela::voice {

QList<VoiceParticipant> participantsFromJson(const QJsonValue& value) {
  QList<VoiceParticipant> out;
  // toArray() gives an empty array for a value of another type, so a malformed roster reads as
  // nobody present.
  for (const QJsonValue& v : value.toArray()) {
    const QJsonObject o = v.toObject();
    const QString userId = o.value(QLatin1String("userId")).toString();
    if (userId.isEmpty())
      continue;
    // A null or missing avatar stays nullopt instead of turning into an empty string.
    const QJsonValue avatar = o.value(QLatin1String("avatarUrl"));
    out.append(
        VoiceParticipant::reported(userId, o.value(QLatin1String("displayName")).toString(),
                                   avatar.isString() ? std::optional(avatar.toString()) : std::nullopt));
  }
  return out;
}

std::optional<VoiceGrant> VoiceGrant::fromJson(const QJsonValue& value, bool channelScope) {
  const QJsonObject o = value.toObject();
  const QJsonValue token = o.value(QLatin1String("token"));
  const QJsonValue url = o.value(QLatin1String("url"));
  if (!token.isString() || !url.isString() || token.toString().isEmpty() || url.toString().isEmpty())
    return std::nullopt;
  VoiceGrant grant;
  grant.token = token.toString();
  grant.url = url.toString();
  grant.participants = participantsFromJson(o.value(QLatin1String("participants")));
  const QJsonValue mic = o.value(QLatin1String("canPublishMicrophone"));
  grant.canPublishMicrophone = mic.isBool() ? mic.toBool() : true;
  const QJsonValue screen = o.value(QLatin1String("canShareScreen"));
  // channelScope is only the fallback: an explicit false in a channel still forbids sharing.
  grant.canShareScreen = screen.isBool() ? screen.toBool() : channelScope;
  return grant;
}

} // namespace murmela::voice
