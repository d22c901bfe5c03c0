/*
 * Plain data that the permission code works on: permissions are stored as name strings, and the
 * resolver turns the lists into bit sets when it reads them.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace murmela {

// The parts of the service records that the permission rules read.

struct RoleRecord {
  QString id;
  QString name;
  int position = 0;
  // Set on the everyone role, which the resolver applies to each member without an id in their
  // role list.
  bool isSystemDefault = false;
  QStringList permissions;
  QString colorHex;
  bool displaySeparately = false;
};

struct MemberRecord {
  QString userId;
  QStringList roleIds;
};

struct ServerAccess {
  QString id;
  QString ownerId;
  QStringList currentUserPermissions;
};

struct ChannelAccess {
  QString id;
  QStringList effectivePermissions;
  QStringList currentUserPermissions;
};

enum class OverwriteTarget { Everyone, Role, Member };

QString overwriteTargetName(OverwriteTarget target);
bool overwriteTargetFromName(const QString& name, OverwriteTarget* out);

struct PermissionOverwrite {
  QString id;
  OverwriteTarget targetType = OverwriteTarget::Everyone;
  QString targetRoleId;
  QString targetUserId;
  QStringList allowPermissions;
  QStringList denyPermissions;
};

} // namespace murmela
