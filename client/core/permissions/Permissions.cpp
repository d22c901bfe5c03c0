/*
 * Ties each permission name to its enum value, which serves both as an index into one name table
 * and as a bit position in a set. Writing a set out walks the bits and looks up the names; reading
 * names goes through a hash built from the same table on first use. The tables are function
 * statics, built once and then shared by reference.
 */
#include "Permissions.h"

#include <QHash>

namespace murmela {

namespace {

// The order must match the Permission enum exactly, because the position is the value:
// Administrator is 0 and Stream is 24. An entry inserted here but not in the enum shifts every
// later name to the wrong bit.
const QStringList& names() {
  static const QStringList list = {
      QStringLiteral("Administrator"),    QStringLiteral("ManageServerSettings"),
      QStringLiteral("CreateInvites"),    QStringLiteral("ManageInvites"),
      QStringLiteral("CreateChannels"),   QStringLiteral("EditChannels"),
      QStringLiteral("DeleteChannels"),   QStringLiteral("ManageChannelOrder"),
      QStringLiteral("ManageRoles"),      QStringLiteral("KickMembers"),
      QStringLiteral("MuteMembers"),      QStringLiteral("MoveMembers"),
      QStringLiteral("ManageMessages"),   QStringLiteral("AddReactions"),
      QStringLiteral("ManageReactions"),  QStringLiteral("ManageCustomEmoji"),
      QStringLiteral("UseExternalEmoji"), QStringLiteral("BanMembers"),
      QStringLiteral("TimeoutMembers"),   QStringLiteral("ViewChannel"),
      QStringLiteral("SendMessages"),     QStringLiteral("ReadMessageHistory"),
      QStringLiteral("Connect"),          QStringLiteral("Speak"),
      QStringLiteral("Stream"),
  };
  return list;
}

} // namespace

QString permissionName(Permission permission) {
  // value() gives an empty string for an index outside the table, where at() would assert.
  return names().value(static_cast<int>(permission));
}

bool permissionFromName(const QString& name, Permission* out) {
  static const QHash<QString, int> index = [] {
    QHash<QString, int> h;
    for (int i = 0; i < names().size(); ++i)
      h.insert(names().at(i), i);
    return h;
  }();
  const auto it = index.constFind(name);
  if (it == index.constEnd())
    return false;
  *out = static_cast<Permission>(it.value());
  return true;
}

const QStringList& allPermissionNames() {
  return names();
}

const QList<PermissionGroup>& permissionGroups() {
  using P = Permission;
  static const QList<PermissionGroup> groups = {
      {QStringLiteral("server"),
       {P::Administrator, P::ManageServerSettings, P::CreateChannels, P::EditChannels, P::DeleteChannels,
        P::ManageChannelOrder, P::ManageRoles}},
      {QStringLiteral("invites"), {P::CreateInvites, P::ManageInvites}},
      {QStringLiteral("moderation"),
       {P::KickMembers, P::MuteMembers, P::BanMembers, P::TimeoutMembers, P::ManageMessages, P::MoveMembers}},
      {QStringLiteral("reactions"),
       {P::AddReactions, P::ManageReactions, P::ManageCustomEmoji, P::UseExternalEmoji}},
      {QStringLiteral("channel"),
       {P::ViewChannel, P::SendMessages, P::ReadMessageHistory, P::Connect, P::Speak, P::Stream}},
  };
  return groups;
}

PermissionSet::PermissionSet(std::initializer_list<Permission> permissions) {
  for (Permission p : permissions)
    add(p);
}

PermissionSet PermissionSet::all() {
  // With 25 permissions this sets bits 0 to 24, 0x1FFFFFF. The shift is defined only while the
  // count stays below 32.
  return fromBits((1u << permissionCount) - 1u);
}

PermissionSet PermissionSet::fromNames(const QStringList& list) {
  PermissionSet set;
  for (const QString& name : list) {
    Permission p;
    if (permissionFromName(name, &p))
      set.add(p);
  }
  return set;
}

QStringList PermissionSet::names() const {
  QStringList out;
  // Names come out in enum order, whatever order they were added in. The table needs its namespace
  // here because the member names() hides it.
  for (int i = 0; i < permissionCount; ++i)
    if (has(static_cast<Permission>(i)))
      out.append(murmela::names().at(i));
  return out;
}

} // namespace murmela
