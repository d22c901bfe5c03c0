/*
 * Builds the lists offered while a mention is being typed, from a snapshot of members and roles.
 * Both are filtered by a case-insensitive prefix in the user's language, sorted, and only then cut
 * to a maximum length, so the cut keeps the best placed entries. Nothing is kept between calls.
 */
#include "MentionSuggestions.h"

#include "i18n/Formatting.h"

#include <algorithm>

namespace murmela::composer {

QString memberLabel(const Member& member) {
  return member.nickname && !member.nickname->isEmpty() ? *member.nickname : member.displayName;
}

// On equal positions the role that comes first in the list wins, because only a strictly higher
// one replaces it.
QString memberColor(const Member& member, const QList<Role>& roles) {
  const Role* best = nullptr;
  for (const Role& role : roles) {
    if (member.roleIds.contains(role.id) && role.colorHex && !role.colorHex->isEmpty() &&
        (!best || role.position > best->position))
      best = &role;
  }
  return best ? *best->colorHex : QString();
}

QList<SuggestionSection> buildMentionSuggestions(const QString& rawQuery, const SuggestionInputs& in) {
  const auto normal = [&in](const QString& text) { return lowerCaseText(text, in.language); };
  const QString query = normal(rawQuery.trimmed());
  // An empty query is a prefix of every text, which is why users are guarded separately below
  // while roles are then all offered.
  const auto matches = [&](const QString& text) { return normal(text).startsWith(query); };

  QList<SuggestionSection> sections;
  if (!query.isEmpty()) {
    // Pointers into the caller's inputs avoid copying records for the sort; they hold only while
    // `in` is unchanged.
    QList<const Member*> users;
    for (const Member& member : in.members) {
      if (member.userId == in.selfId || !member.mentionsEnabled)
        continue;
      // Any of the three names can match, yet the sort uses the shown label, so a member found by
      // username may stand under another letter.
      if ((member.nickname && matches(*member.nickname)) || matches(member.displayName) ||
          matches(member.username))
        users.append(&member);
    }
    std::stable_sort(users.begin(), users.end(), [&in](const Member* a, const Member* b) {
      return compareText(memberLabel(*a), memberLabel(*b), in.language) < 0;
    });
    SuggestionSection section{QStringLiteral("users"), {}};
    for (const Member* member : users.mid(0, 8))
      section.items.append({member->userId, MentionType::User, memberLabel(*member),
                            QLatin1Char('@') + member->username, member->avatarUrl.value_or(QString()),
                            memberColor(*member, in.roles), member->status, member->roleIds});
    if (!section.items.isEmpty())
      sections.append(section);
  }

  QList<const Role*> roles;
  for (const Role& role : in.roles) {
    if (role.mentionable && !role.isSystemDefault && matches(role.name))
      roles.append(&role);
  }
  // Highest position first, with the name deciding between equals.
  std::stable_sort(roles.begin(), roles.end(), [&in](const Role* a, const Role* b) {
    if (a->position != b->position)
      return a->position > b->position;
    return compareText(a->name, b->name, in.language) < 0;
  });
  SuggestionSection section{QStringLiteral("roles"), {}};
  // A typed query leaves room for the users above: at most 8 users and 5 roles, against 8 roles
  // alone.
  for (const Role* role : roles.mid(0, query.isEmpty() ? 8 : 5))
    section.items.append({role->id,
                          MentionType::Role,
                          role->name,
                          in.roleTypeLabel,
                          {},
                          role->colorHex.value_or(QString()),
                          {},
                          {}});
  if (!section.items.isEmpty())
    sections.append(section);
  return sections;
}

} // namespace murmela::composer
