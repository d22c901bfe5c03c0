/*
 * Chooses the wording, icon and avatar name of a notification from its record. The functions share
 * one pattern: they try the record's own text first, then less specific sources, and end in a
 * generic text, with blank strings counting as missing. They hold no state, so the result depends
 * only on the arguments and the translations.
 */
#include "NotificationText.h"

#include "i18n/Translate.h"

namespace murmela::members {

namespace {

// Trimming only decides whether there is text: "  " gives an empty string, while " Ann " comes
// back with its spaces.
QString nonBlank(const std::optional<QString>& text) {
  return text && !text->trimmed().isEmpty() ? *text : QString();
}

QString actorName(const Notification& n) {
  return nonBlank(n.actorDisplayName);
}

} // namespace

// The match is exact and case-sensitive. labelKey is a translation key, not readable text, so the
// caller has to translate it.
NotificationKind notificationKind(const QString& type) {
  if (type == QLatin1String("channelTag"))
    return {i18nKey("notifications.kind.tag"), QStringLiteral("at-sign")};
  if (type == QLatin1String("reply"))
    return {i18nKey("notifications.kind.reply"), QStringLiteral("reply")};
  if (type == QLatin1String("reaction"))
    return {i18nKey("notifications.kind.reaction"), QStringLiteral("smile")};
  // Both friend types share one label and icon here; notificationTitle tells them apart.
  if (type == QLatin1String("friendRequest") || type == QLatin1String("friendAccepted"))
    return {i18nKey("notifications.kind.friend"), QStringLiteral("user-plus")};
  if (type == QLatin1String("conversation"))
    return {i18nKey("notifications.kind.conversation"), QStringLiteral("message-circle")};
  if (type == QLatin1String("conversationVoicePing"))
    return {i18nKey("notifications.kind.call"), QStringLiteral("phone-call")};
  return {i18nKey("notifications.kind.default"), QStringLiteral("bell")};
}

// A title in the record wins over every headline built here, whatever the type and language.
QString notificationTitle(const Notification& n, Language language) {
  if (!n.title.trimmed().isEmpty())
    return n.title;
  // Fills the headline's actor placeholder; a blank name becomes the translated word for someone,
  // so the sentence stays whole.
  const auto withActor = [&](const QString& key) {
    const QString actor = actorName(n);
    return translateFor(
        language, key,
        {{QStringLiteral("actor"),
          actor.isEmpty() ? translateFor(language, i18nKey("notifications.actor.someone")) : actor}});
  };
  if (n.type == QLatin1String("channelTag"))
    return withActor(i18nKey("notifications.headline.tag"));
  if (n.type == QLatin1String("reply"))
    return withActor(i18nKey("notifications.headline.reply"));
  if (n.type == QLatin1String("reaction"))
    return withActor(i18nKey("notifications.headline.reaction"));
  if (n.type == QLatin1String("friendRequest"))
    return withActor(i18nKey("notifications.headline.friendRequest"));
  if (n.type == QLatin1String("friendAccepted"))
    return withActor(i18nKey("notifications.headline.friendAccepted"));
  // Conversations and calls are headed by the conversation's name, not the actor's. Only the
  // fallback differs between the two types.
  if (n.type == QLatin1String("conversation") || n.type == QLatin1String("conversationVoicePing")) {
    if (const QString name = nonBlank(n.conversationName); !name.isEmpty())
      return name;
    return translateFor(language, n.type == QLatin1String("conversation")
                                      ? i18nKey("notifications.headline.conversationDefault")
                                      : i18nKey("notifications.headline.callDefault"));
  }
  // Reached by types without a headline of their own: the actor's name stands alone, then the
  // general headline.
  if (const QString actor = actorName(n); !actor.isEmpty())
    return actor;
  return translateFor(language, i18nKey("notifications.headline.default"));
}

// Unlike the title, the preview and body are returned trimmed. A preview of spaces with the body "
// hi " gives "hi".
QString notificationPreview(const Notification& n, Language language) {
  if (const QString preview = n.preview.trimmed(); !preview.isEmpty())
    return preview;
  if (const QString body = n.body.trimmed(); !body.isEmpty())
    return body;
  return translateFor(language, n.type == QLatin1String("channelTag")
                                    ? i18nKey("notifications.preview.tag")
                                    : i18nKey("notifications.preview.default"));
}

QString notificationContext(const Notification& n, const QString& loadedServerName,
                            const QString& loadedChannelName) {
  // A conversation name wins even if the record names a server as well. The loaded server name is
  // used only when both are blank.
  QString place = nonBlank(n.conversationName);
  if (place.isEmpty())
    place = nonBlank(n.serverName);
  if (place.isEmpty())
    place = loadedServerName.trimmed().isEmpty() ? QString() : loadedServerName;
  if (place.isEmpty())
    place = QStringLiteral("Bilinmeyen sunucu");
  QString channel = nonBlank(n.channelName);
  if (channel.isEmpty())
    channel = loadedChannelName.trimmed().isEmpty() ? QString() : loadedChannelName;
  // The channel is added whichever source gave the place: "Lounge" and "general" become "Lounge •
  // #general".
  if (!channel.isEmpty())
    place += QStringLiteral(" • #") + channel;
  return place;
}

QString notificationAvatarName(const Notification& n) {
  // The first name that is not blank wins, in the order actor, server, channel; a conversation
  // name is not considered.
  for (const QString& name : {actorName(n), nonBlank(n.serverName), nonBlank(n.channelName)})
    if (!name.isEmpty())
      return name;
  return QStringLiteral("Murmela");
}

} // namespace murmela::members
