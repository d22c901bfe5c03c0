#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace murmela {

// Every server permission, in the order the editors list them. The numeric value is the bit in a
// PermissionSet; never reorder existing entries.
enum class Permission : std::uint8_t {
  Administrator,
  ManageServerSettings,
  CreateInvites,
  ManageInvites,
  CreateChannels,
  EditChannels,
  DeleteChannels,
  ManageChannelOrder,
  ManageRoles,
  KickMembers,
  MuteMembers,
  MoveMembers,
  ManageMessages,
  AddReactions,
  ManageReactions,
  ManageCustomEmoji,
  UseExternalEmoji,
  BanMembers,
  TimeoutMembers,
  ViewChannel,
  SendMessages,
  ReadMessageHistory,
  Connect,
  Speak,
  Stream,
};

constexpr int permissionCount = static_cast<int>(Permission::Stream) + 1;

QString permissionName(Permission permission);
// Unknown names give false and leave `out` untouched.
bool permissionFromName(const QString& name, Permission* out);
const QStringList& allPermissionNames();

struct PermissionGroup {
  QString id;
  QList<Permission> permissions;
};
// The role editor's groups: server, invites, moderation, reactions, channel.
const QList<PermissionGroup>& permissionGroups();

// A set of permissions as bits; names outside the vocabulary are dropped when reading.
class PermissionSet {
public:
  PermissionSet() = default;
  PermissionSet(std::initializer_list<Permission> permissions);

  static PermissionSet all();
  static PermissionSet fromNames(const QStringList& names);

  bool has(Permission permission) const { return (m_bits >> static_cast<int>(permission)) & 1u; }
  void add(Permission permission) { m_bits |= bit(permission); }
  void remove(Permission permission) { m_bits &= ~bit(permission); }
  bool isEmpty() const { return m_bits == 0; }
  QStringList names() const;
  std::uint32_t bits() const { return m_bits; }

  PermissionSet operator|(PermissionSet other) const { return fromBits(m_bits | other.m_bits); }
  PermissionSet operator&(PermissionSet other) const { return fromBits(m_bits & other.m_bits); }
  PermissionSet operator~() const { return fromBits(~m_bits & all().m_bits); }
  PermissionSet& operator|=(PermissionSet other) {
    m_bits |= other.m_bits;
    return *this;
  }
  bool operator==(const PermissionSet& other) const = default;

private:
  static std::uint32_t bit(Permission p) { return 1u << static_cast<int>(p); }
  static PermissionSet fromBits(std::uint32_t bits) {
    PermissionSet s;
    s.m_bits = bits;
    return s;
  }
  std::uint32_t m_bits = 0;
};

} // namespace murmela
