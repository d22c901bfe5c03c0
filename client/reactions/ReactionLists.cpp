/*
 * Translates between reaction records and emoji requests, and applies the user's own reaction to a
 * message's list locally. A request with a non-empty custom id is a custom one, otherwise its
 * unicode emoji counts; matching, the key and the list update all depend on this same test and
 * have to change together.
 */
#include "ReactionLists.h"

#include <QJsonObject>

namespace murmela::reactions {

namespace {

bool isCustom(const Reaction& r) {
  return r.kind == QLatin1String("custom");
}

// Custom emoji are compared by id, not by name, and a unicode reaction never matches a custom
// request.
bool matches(const Reaction& r, const ReactionEmoji& request) {
  if (request.customEmojiId && !request.customEmojiId->isEmpty())
    return isCustom(r) && r.customEmoji && r.customEmoji->id == *request.customEmojiId;
  return !isCustom(r) && r.unicodeEmoji && request.unicodeEmoji && *r.unicodeEmoji == *request.unicodeEmoji;
}

} // namespace

QString reactionName(const Reaction& reaction) {
  QString name = isCustom(reaction) ? (reaction.customEmoji ? reaction.customEmoji->name : QString())
                                    : reaction.unicodeEmoji.value_or(QString());
  return name.isEmpty() ? QStringLiteral("emoji") : name;
}

// A custom reaction without its emoji record falls to the unicode branch. If that is unset too,
// the request has an empty key, and applyOwnReaction then leaves the list as it is.
ReactionEmoji requestFor(const Reaction& reaction) {
  ReactionEmoji request;
  if (isCustom(reaction) && reaction.customEmoji)
    request.customEmojiId = reaction.customEmoji->id;
  else
    request.unicodeEmoji = reaction.unicodeEmoji.value_or(QString());
  return request;
}

QString requestKey(const ReactionEmoji& request) {
  if (request.customEmojiId && !request.customEmojiId->isEmpty())
    return *request.customEmojiId;
  return request.unicodeEmoji.value_or(QString());
}

// Works on its own copy of the list and returns it, so the caller's list changes only if the
// result is assigned. The `remove` flag chooses between taking the reaction back and adding it.
QList<Reaction> applyOwnReaction(QList<Reaction> list, const ReactionEmoji& request, bool remove,
                                 const std::optional<CustomEmojiRef>& picked) {
  const QString key = requestKey(request);
  if (key.isEmpty())
    return list;
  const bool custom = request.customEmojiId && !request.customEmojiId->isEmpty();
  int found = -1;
  for (int i = 0; i < list.size() && found < 0; ++i)
    if (matches(list.at(i), request))
      found = i;

  if (found < 0) {
    // Taking back a reaction that is not in the list changes nothing.
    if (remove)
      return list;
    Reaction added;
    added.key = key;
    added.kind = custom ? QStringLiteral("custom") : QStringLiteral("unicode");
    if (custom) {
      std::optional<CustomEmojiRef> entry = picked;
      for (const Reaction& r : list)
        if (!entry && r.customEmoji && r.customEmoji->id == key)
          entry = r.customEmoji;
      // With no details to be had, only the id is filled in, and reactionName then shows "emoji".
      added.customEmoji = entry.value_or(CustomEmojiRef{key, QString(), QString()});
    } else {
      added.unicodeEmoji = key;
    }
    added.count = 1;
    added.reactedByCurrentUser = true;
    list.append(added);
    return list;
  }

  Reaction& r = list[found];
  // Adding twice counts once: from 3 without the user's own, the first add gives 4 and a second
  // one stays at 4, while removing goes back to 3.
  const int count = remove ? qMax(0, r.count - 1) : (r.reactedByCurrentUser ? r.count : r.count + 1);
  // An entry nobody holds any more is dropped: 1 less 1 gives 0. The reference `r` is invalid
  // after the removal, so the function returns at once.
  if (count == 0) {
    list.removeAt(found);
    return list;
  }
  r.count = count;
  r.reactedByCurrentUser = !remove;
  r.key = key;
  return list;
}

QList<Reaction> reactionsFromVariant(const QVariantList& list) {
  QList<Reaction> out;
  out.reserve(list.size());
  for (const QVariant& v : list)
    out.append(Reaction::fromJson(QJsonObject::fromVariantMap(v.toMap())));
  return out;
}

const QStringList& quickEmoji() {
  // Built once, on the first call. The split needs exactly one space between emoji, including the
  // one at the end of each row: without it the last of a row and the first of the next would
  // become one entry.
  static const QStringList list = QString::fromUtf8("😀 😁 😂 🤣 😅 😊 😍 😘 "
                                                    "😎 🤩 😏 🤔 😴 😭 😡 🥳 "
                                                    "🎉 ✨ 🔥 💯 👍 👎 🙏 👏 "
                                                    "💖 💙 💚 💜 🤍 💔 👀 🫡 "
                                                    "🤝 ✅ ❌ ⚡ 🌈 ☕ 🍯 🎮 "
                                                    "🧠 🚀 🫶 🤯 😬 😄 😷 🤖")
                                      .split(QLatin1Char(' '));
  return list;
}

} // namespace murmela::reactions
