#pragma once

#include "core/api/ServerRecords.h"
#include "core/api/SocialRecords.h"
#include "i18n/Language.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace murmela {

class Localization;

// The texts the home space builds from records: titles, previews, invite codes, the shared-server label
// and times. Pure, so each rule is checked by table.
namespace home {

// Fallback keys of the title rule; the inbox and the conversation view name them differently.
struct TitleFallbacks {
  QString direct;
  QString group;
};
TitleFallbacks inboxFallbacks();
TitleFallbacks viewFallbacks();

bool isGroup(const ConversationSummary& summary);
// The member who is not the user, else the first member; none for an empty conversation.
const ConversationMember* peerOf(const ConversationSummary& summary, const QString& currentUserId);
// The name when it is not blank; a direct conversation's peer; a group's first three members; else the
// fallback key, translated.
QString conversationTitle(const ConversationSummary& summary, const QString& currentUserId,
                          const TitleFallbacks& fallbacks, const Localization& l10n);

// Whitespace runs collapsed and trimmed, cut to `keep` characters (trailing spaces removed) with "…"
// when longer than `limit`.
QString collapsedExcerpt(const QString& content, int keep, int limit);
// "author: content" cut to 55 characters, or the no-messages text.
QString inboxPreview(const std::optional<ConversationLastMessage>& last, const Localization& l10n);

// The code of a server invite message ("murmela-invite:" and a non-empty remainder), else none.
std::optional<QString> inviteCode(const QString& content);
inline const QString invitePrefix = QStringLiteral("murmela-invite:");

// No server: "Ortak sunucu yok"; one: its name; two: "A ve B"; more: "A, B +n". Fixed Turkish.
QString sharedServerLabel(const QStringList& serverNames);

// Numeric day, short month, two-digit hour and minute; empty when the value gives no time.
QString shortDateTime(const QString& iso, Language language);

// First letter of a title, upper-cased; "GR" for groups.
QString avatarLetters(const QString& title, bool group);

// Presence ranks for ordering: online, idle, dnd, offline (anything else).
int statusRank(const QString& status);

} // namespace home
} // namespace murmela
