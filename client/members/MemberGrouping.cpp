/*
 * Sorts a server's members into the groups of the member list. groupMembers ranks the roles, gives
 * each member one group number and a cached sort key, sorts once and then cuts the sorted list
 * wherever the number changes. The caller owns the LabelOrder, sets its language beforehand and
 * keeps it between calls so that the keys are reused. The groups point into the caller's member
 * list, which must outlive them unchanged.
 */
#include "MemberGrouping.h"

#include "i18n/TextSortKey.h"

#include <algorithm>
#include <limits>

namespace murmela::members {

void LabelOrder::setLanguage(Language language) {
  if (language == m_language)
    return;
  m_language = language;
  m_keys.clear();
}

// The reference stays valid while further labels are added, since an unordered_map does not move
// its elements. Only setLanguage and trim end its life.
const QCollatorSortKey& LabelOrder::key(const QString& label) {
  auto it = m_keys.find(label);
  if (it == m_keys.end())
    it = m_keys.emplace(label, textSortKey(label, m_language)).first;
  return it->second;
}

void LabelOrder::trim(qsizetype inUse) {
  // With 1000 labels in use the cache is dropped above 2256 entries. The fixed 256 keeps short
  // lists from clearing it again and again.
  if (qsizetype(m_keys.size()) > 2 * inUse + 256)
    m_keys.clear();
}

QString memberLabel(const Member& member) {
  return member.nickname && !member.nickname->isEmpty() ? *member.nickname : member.displayName;
}

QString shownStatus(const Member& member, const OwnPresence& own) {
  // Without a signed-in user own.userId is empty and must match nobody.
  const QString& status = !own.userId.isEmpty() && member.userId == own.userId ? own.status : member.status;
  if (status == QLatin1String("online") || status == QLatin1String("idle") || status == QLatin1String("dnd"))
    return status;
  return QStringLiteral("offline");
}

QString MemberGroup::key() const {
  switch (kind) {
  case Kind::Role:
    return QStringLiteral("role:") + roleId;
  case Kind::Online:
    return QStringLiteral("online");
  case Kind::Offline:
    break;
  }
  return QStringLiteral("offline");
}

QList<MemberGroup> groupMembers(const QList<Member>& members, const QList<Role>& roles,
                                const OwnPresence& own, LabelOrder& order) {
  // Roles other than the default one, ranked: higher position first, then name.
  QList<const Role*> ranked;
  for (const Role& role : roles)
    if (!role.isSystemDefault)
      ranked.append(&role);
  // Roles equal in position and name keep their given order.
  std::stable_sort(ranked.begin(), ranked.end(), [&](const Role* a, const Role* b) {
    if (a->position != b->position)
      return a->position > b->position;
    return order.key(a->name).compare(order.key(b->name)) < 0;
  });
  QHash<QString, int> rankOf;
  for (int i = 0; i < ranked.size(); ++i)
    rankOf.insert(ranked[i]->id, i);

  constexpr int none = std::numeric_limits<int>::max();
  struct Placed {
    const Member* member;
    const QCollatorSortKey* label;
    int group;    // rank of the hoisted role; none for online; none + offline
    int position; // highest non-default role position, for the offline order
  };
  QList<Placed> placed;
  placed.reserve(members.size());
  for (const Member& member : members) {
    int hoisted = none;
    int best = none;
    for (const QString& roleId : member.roleIds) {
      const auto it = rankOf.constFind(roleId);
      if (it == rankOf.cend())
        continue;
      // A lower rank is a higher role. If rank 0 is not displayed separately but rank 1 is, a
      // member with both gets best 0 and hoisted 1.
      best = std::min(best, *it);
      if (ranked[*it]->displaySeparately)
        hoisted = std::min(hoisted, *it);
    }
    const bool offline = shownStatus(member, own) == QLatin1String("offline");
    placed.append({&member, &order.key(memberLabel(member)), offline ? -1 : hoisted,
                   best == none ? 0 : ranked[best]->position});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    // Offline (-1) sorts last; role groups by rank before online (none).
    const unsigned ga = unsigned(a.group), gb = unsigned(b.group);
    // As unsigned, -1 becomes the largest value and so falls behind none.
    if (ga != gb)
      return ga < gb;
    if (a.group == -1 && a.position != b.position)
      return a.position > b.position;
    return a.label->compare(*b.label) < 0;
  });

  QList<MemberGroup> groups;
  int current = 0;
  for (const Placed& p : placed) {
    if (groups.isEmpty() || p.group != current) {
      current = p.group;
      MemberGroup group;
      if (p.group == -1) {
        group.kind = MemberGroup::Kind::Offline;
      } else if (p.group == none) {
        group.kind = MemberGroup::Kind::Online;
      } else {
        group.kind = MemberGroup::Kind::Role;
        group.roleId = ranked[p.group]->id;
        group.roleName = ranked[p.group]->name;
      }
      groups.append(group);
    }
    groups.last().members.append(p.member);
  }
  // Must come after the sorting, because the placed entries point to keys that trim may drop. Role
  // names are cached too, hence the sum.
  order.trim(members.size() + roles.size());
  return groups;
}

} // namespace murmela::members
