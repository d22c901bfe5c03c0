#pragma once

#include "core/api/ServerRecords.h"
#include "i18n/Language.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QString>

#include <unordered_map>

namespace murmela::members {

// Collation keys of member labels in one language, kept between regroupings so that a presence change
// in a large server sorts without collating every label again.
class LabelOrder {
public:
  void setLanguage(Language language);
  Language language() const { return m_language; }
  const QCollatorSortKey& key(const QString& label);
  // Forgets labels no longer in use once the cache is much larger than the list.
  void trim(qsizetype inUse);

private:
  Language m_language = Language::En;
  std::unordered_map<QString, QCollatorSortKey> m_keys;
};

// The signed-in user's own presence as they see it; other members show their record's status.
struct OwnPresence {
  QString userId;
  QString status;
};

// A member's label: the nickname when set, else the display name.
QString memberLabel(const Member& member);
// online, idle or dnd as given; anything else is offline. The own entry shows `own.status`.
QString shownStatus(const Member& member, const OwnPresence& own);

struct MemberGroup {
  enum class Kind { Role, Online, Offline };
  Kind kind = Kind::Online;
  QString roleId; // Role groups
  QString roleName;
  QList<const Member*> members; // in display order
  // "role:<id>", "online" or "offline"
  QString key() const;
};

// The member list's groups: hoisted roles by rank, then online, then offline; empty groups left out.
// The pointers refer into `members`.
QList<MemberGroup> groupMembers(const QList<Member>& members, const QList<Role>& roles,
                                const OwnPresence& own, LabelOrder& order);

} // namespace murmela::members
