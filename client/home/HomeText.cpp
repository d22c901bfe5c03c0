/*
 * Builds the display texts of conversations, messages, people and times from plain records. Titles
 * go through one chain of fallbacks, from the conversation's own name to member names to a
 * translated key, with the caller choosing the keys. The functions keep no state between calls,
 * and missing input leads to a fallback text, an empty string or no value.
 */
#include "HomeText.h"

#include "i18n/Formatting.h"
#include "i18n/Localization.h"

#include <QRegularExpression>

namespace murmela::home {

TitleFallbacks inboxFallbacks() {
  return {QStringLiteral("social.inbox.directFallback"), QStringLiteral("social.inbox.groupFallback")};
}

TitleFallbacks viewFallbacks() {
  return {QStringLiteral("social.conversationCenter.directConversation"),
          QStringLiteral("social.conversationCenter.groupConversation")};
}

bool isGroup(const ConversationSummary& summary) {
  return summary.type == QLatin1String("group");
}

// The result points into summary.members, so it must not outlive the summary or a change to that
// list.
const ConversationMember* peerOf(const ConversationSummary& summary, const QString& currentUserId) {
  for (const ConversationMember& member : summary.members)
    if (member.userId != currentUserId)
      return &member;
  return summary.members.isEmpty() ? nullptr : &summary.members.first();
}

// A display name of only spaces counts as missing and gives way to the username.
static QString memberName(const ConversationMember& member) {
  return member.displayName.trimmed().isEmpty() ? member.username : member.displayName;
}

QString conversationTitle(const ConversationSummary& summary, const QString& currentUserId,
                          const TitleFallbacks& fallbacks, const Localization& l10n) {
  const QString name = summary.name.value_or(QString()).trimmed();
  if (!name.isEmpty())
    return name;
  if (!isGroup(summary)) {
    const ConversationMember* peer = peerOf(summary, currentUserId);
    return peer && !memberName(*peer).isEmpty() ? memberName(*peer) : l10n.translate(fallbacks.direct);
  }
  // Takes the first three usable names in member order, the current user included. Members without
  // a name are skipped without using up a place: "", Ada, Bo, Cem, Dee gives "Ada, Bo, Cem".
  QStringList names;
  for (const ConversationMember& member : summary.members) {
    if (names.size() == 3)
      break;
    if (!memberName(member).isEmpty())
      names << memberName(member);
  }
  return names.isEmpty() ? l10n.translate(fallbacks.group) : names.join(QStringLiteral(", "));
}

QString collapsedExcerpt(const QString& content, int keep, int limit) {
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  // Works on a copy because replace() edits in place; collapsing comes first, so the lengths below
  // count the visible text rather than raw line breaks.
  const QString text = QString(content).replace(whitespace, QStringLiteral(" ")).trimmed();
  if (text.size() <= limit)
    return text;
  QString cut = text.left(keep);
  while (cut.endsWith(QLatin1Char(' ')))
    cut.chop(1);
  return cut + QStringLiteral("…");
}

QString inboxPreview(const std::optional<ConversationLastMessage>& last, const Localization& l10n) {
  if (!last)
    return l10n.translate(QStringLiteral("social.inbox.noMessages"));
  // With keep 55 and limit 56, a content of 56 characters stays whole, while 57 become 55 plus the
  // ellipsis, again 56 at most. The author's name isn't counted.
  return last->authorDisplayName + QStringLiteral(": ") + collapsedExcerpt(last->content, 55, 56);
}

// Space around the message and after the prefix is dropped, so " murmela-invite: abc " yields
// "abc". The prefix match is case-sensitive, and a bare prefix is no invite.
std::optional<QString> inviteCode(const QString& content) {
  const QString text = content.trimmed();
  if (!text.startsWith(invitePrefix))
    return std::nullopt;
  const QString code = text.mid(invitePrefix.size()).trimmed();
  if (code.isEmpty())
    return std::nullopt;
  return code;
}

QString sharedServerLabel(const QStringList& names) {
  switch (names.size()) {
  case 0:
    return QStringLiteral("Ortak sunucu yok");
  case 1:
    return names[0];
  case 2:
    return names[0] + QStringLiteral(" ve ") + names[1];
  default:
    // Five names read "A, B +3": the first two are spelled out and the rest counted.
    return names[0] + QStringLiteral(", ") + names[1] + QStringLiteral(" +") +
           QString::number(names.size() - 2);
  }
}

QString shortDateTime(const QString& iso, Language language) {
  if (!toDateTime(iso).isValid())
    return {};
  return formatDateTime(iso, language,
                        {{QStringLiteral("day"), QStringLiteral("numeric")},
                         {QStringLiteral("month"), QStringLiteral("short")},
                         {QStringLiteral("hour"), QStringLiteral("2-digit")},
                         {QStringLiteral("minute"), QStringLiteral("2-digit")}});
}

QString avatarLetters(const QString& title, bool group) {
  if (group)
    return QStringLiteral("GR");
  const QString trimmed = title.trimmed();
  return trimmed.isEmpty() ? QString() : trimmed.left(1).toUpper();
}

int statusRank(const QString& status) {
  static const QStringList order = {QStringLiteral("online"), QStringLiteral("idle"), QStringLiteral("dnd")};
  const qsizetype rank = order.indexOf(status);
  // indexOf() gives -1 for an unlisted status; mapping it to 3 puts it after "dnd" at 2 instead of
  // before "online" at 0.
  return rank < 0 ? 3 : int(rank);
}

} // namespace murmela::home
