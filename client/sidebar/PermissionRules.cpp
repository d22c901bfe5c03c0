#include "PermissionRules.h"

#include "core/ClientContext.h"
#include "core/api/ServerApi.h"
#include "core/permissions/Permissions.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"
#include "i18n/Translate.h"

#include <QDebug>

namespace murmela {

namespace {

const QHash<QString, QString>& permissionLabels() {
  static const QHash<QString, QString> labels = {
      {"Administrator", i18nKey("serverPermissions.administrator.label")},
      {"ManageServerSettings", i18nKey("serverPermissions.manageServerSettings.label")},
      {"CreateInvites", i18nKey("serverPermissions.createInvites.label")},
      {"ManageInvites", i18nKey("serverPermissions.manageInvites.label")},
      {"CreateChannels", i18nKey("serverPermissions.createChannels.label")},
      {"EditChannels", i18nKey("serverPermissions.editChannels.label")},
      {"DeleteChannels", i18nKey("serverPermissions.deleteChannels.label")},
      {"ManageChannelOrder", i18nKey("serverPermissions.manageChannelOrder.label")},
      {"ManageRoles", i18nKey("serverPermissions.manageRoles.label")},
      {"KickMembers", i18nKey("serverPermissions.kickMembers.label")},
      {"MuteMembers", i18nKey("serverPermissions.muteMembers.label")},
      {"MoveMembers", i18nKey("serverPermissions.moveMembers.label")},
      {"ManageMessages", i18nKey("serverPermissions.manageMessages.label")},
      {"AddReactions", i18nKey("serverPermissions.addReactions.label")},
      {"ManageReactions", i18nKey("serverPermissions.manageReactions.label")},
      {"ManageCustomEmoji", i18nKey("serverPermissions.manageCustomEmoji.label")},
      {"UseExternalEmoji", i18nKey("serverPermissions.useExternalEmoji.label")},
      {"BanMembers", i18nKey("serverPermissions.banMembers.label")},
      {"TimeoutMembers", i18nKey("serverPermissions.timeoutMembers.label")},
      {"ViewChannel", i18nKey("serverPermissions.viewChannel.label")},
      {"SendMessages", i18nKey("serverPermissions.sendMessages.label")},
      {"ReadMessageHistory", i18nKey("serverPermissions.readMessageHistory.label")},
      {"Connect", i18nKey("serverPermissions.connect.label")},
      {"Speak", i18nKey("serverPermissions.speak.label")},
      {"Stream", i18nKey("serverPermissions.stream.label")}};
  return labels;
}

bool sameTarget(const PermissionOverwrite& a, const PermissionOverwrite& b) {
  return a.targetType == b.targetType && a.targetRoleId == b.targetRoleId && a.targetUserId == b.targetUserId;
}

QString memberLabel(const Member& member) {
  if (member.nickname && !member.nickname->trimmed().isEmpty())
    return *member.nickname;
  return member.displayName.isEmpty() ? member.username : member.displayName;
}

} // namespace

PermissionRules::PermissionRules(QObject* parent) : ContextBound(parent) {}

void PermissionRules::setBusy(bool loading, bool saving) {
  if (m_loading == loading && m_saving == saving)
    return;
  m_loading = loading;
  m_saving = saving;
  Q_EMIT busyChanged();
}

QString PermissionRules::label(const PermissionOverwrite& rule) const {
  switch (rule.targetType) {
  case OverwriteTarget::Everyone:
    return QStringLiteral("@everyone");
  case OverwriteTarget::Role:
    for (const Role& role : context()->servers()->roles(m_serverId))
      if (role.id == rule.targetRoleId)
        return role.name;
    return context()->localization()->translate(QStringLiteral("serverSettings.permissions.roleLabel"));
  case OverwriteTarget::Member:
    for (const Member& member : context()->servers()->members(m_serverId))
      if (member.userId == rule.targetUserId)
        return memberLabel(member);
    return context()->localization()->translate(QStringLiteral("serverSettings.permissions.memberLabel"));
  }
  return {};
}

QVariantList PermissionRules::rules() const {
  QVariantList out;
  if (!context())
    return out;
  for (const PermissionOverwrite& rule : m_rules) {
    out.append(QVariantMap{{"targetType", overwriteTargetName(rule.targetType)},
                           {"label", label(rule)},
                           {"allow", rule.allowPermissions},
                           {"deny", rule.denyPermissions}});
  }
  return out;
}

QVariantList PermissionRules::roleChoices() const {
  QVariantList out;
  if (!context())
    return out;
  for (const Role& role : context()->servers()->roles(m_serverId)) {
    if (!role.isSystemDefault)
      out.append(QVariantMap{{"id", role.id}, {"name", role.name}});
  }
  return out;
}

QVariantList PermissionRules::memberChoices() const {
  QVariantList out;
  if (!context())
    return out;
  for (const Member& member : context()->servers()->members(m_serverId))
    out.append(QVariantMap{{"id", member.userId}, {"name", memberLabel(member)}});
  return out;
}

QVariantList PermissionRules::permissions() const {
  QVariantList out;
  for (const QString& name : allPermissionNames()) {
    out.append(QVariantMap{
        {"name", name},
        {"label", context() ? context()->localization()->translate(permissionLabels().value(name)) : name}});
  }
  return out;
}

void PermissionRules::load(const QString& serverId, const QString& kind, const QString& id) {
  if (!context())
    return;
  m_serverId = serverId;
  m_kind = kind;
  m_id = id;
  m_rules = {PermissionOverwrite{}};
  Q_EMIT rulesChanged();
  setBusy(true, false);
  const quint64 request = ++m_request;
  const ApiCall<QList<PermissionOverwrite>> call =
      kind == QLatin1String("category") ? context()->serverApi()->getCategoryPermissions(serverId, id)
                                        : context()->serverApi()->getChannelPermissions(serverId, id);
  // The role and member names of the rules.
  if (!context()->servers()->hasMembers(serverId))
    context()->serverStructure()->loadServerStructure(serverId);
  call.then(
      this,
      [this, request](const QList<PermissionOverwrite>& overrides) {
        if (request != m_request)
          return;
        PermissionOverwrite everyone;
        QList<PermissionOverwrite> others;
        for (const PermissionOverwrite& rule : overrides) {
          if (rule.targetType == OverwriteTarget::Everyone)
            everyone = rule;
          else
            others.append(rule);
        }
        m_rules = QList<PermissionOverwrite>{everyone} + others;
        Q_EMIT rulesChanged();
        setBusy(false, false);
        Q_EMIT loaded(true);
      },
      [this, request](const ApiError& error) {
        if (request != m_request)
          return;
        context()->toasts()->error(resolveErrorMessage(
            context()->localization(), &error, QStringLiteral("serverSettings.permissionsLoadFailed")));
        setBusy(false, false);
        Q_EMIT loaded(false);
      });
}

void PermissionRules::addRole(const QString& roleId) {
  PermissionOverwrite rule;
  rule.targetType = OverwriteTarget::Role;
  rule.targetRoleId = roleId;
  if (roleId.isEmpty() ||
      std::any_of(m_rules.begin(), m_rules.end(), [&](const auto& r) { return sameTarget(r, rule); }))
    return;
  m_rules.append(rule);
  Q_EMIT rulesChanged();
}

void PermissionRules::addMember(const QString& userId) {
  PermissionOverwrite rule;
  rule.targetType = OverwriteTarget::Member;
  rule.targetUserId = userId;
  if (userId.isEmpty() ||
      std::any_of(m_rules.begin(), m_rules.end(), [&](const auto& r) { return sameTarget(r, rule); }))
    return;
  m_rules.append(rule);
  Q_EMIT rulesChanged();
}

void PermissionRules::removeRule(int index) {
  if (index <= 0 || index >= m_rules.size() || m_rules[index].targetType == OverwriteTarget::Everyone)
    return;
  m_rules.removeAt(index);
  Q_EMIT rulesChanged();
}

void PermissionRules::toggle(int index, const QString& permission, bool allow) {
  if (index < 0 || index >= m_rules.size() || !allPermissionNames().contains(permission))
    return;
  PermissionOverwrite& rule = m_rules[index];
  QStringList& on = allow ? rule.allowPermissions : rule.denyPermissions;
  QStringList& other = allow ? rule.denyPermissions : rule.allowPermissions;
  if (on.contains(permission)) {
    on.removeAll(permission);
  } else {
    on.append(permission);
    other.removeAll(permission);
  }
  Q_EMIT rulesChanged();
}

void PermissionRules::save() {
  if (!context() || m_loading || m_saving || m_id.isEmpty())
    return;
  QList<PermissionOverwrite> kept;
  for (const PermissionOverwrite& rule : m_rules) {
    if (!rule.allowPermissions.isEmpty() || !rule.denyPermissions.isEmpty())
      kept.append(rule);
  }
  setBusy(false, true);
  const QString serverId = m_serverId;
  const ApiCall<NoContent> call =
      m_kind == QLatin1String("category")
          ? context()->serverApi()->replaceCategoryPermissions(m_serverId, m_id, kept)
          : context()->serverApi()->replaceChannelPermissions(m_serverId, m_id, kept);
  call.then(
      this,
      [this, serverId](const NoContent&) {
        context()->toasts()->success(
            context()->localization()->translate(QStringLiteral("serverSettings.permissions.updateSuccess")));
        context()->serverStructure()->loadServerStructure(serverId);
        setBusy(false, false);
        Q_EMIT saved(true);
      },
      [this](const ApiError& error) {
        context()->toasts()->error(resolveErrorMessage(
            context()->localization(), &error, QStringLiteral("serverSettings.permissionsUpdateFailed")));
        setBusy(false, false);
        Q_EMIT saved(false);
      });
}

} // namespace murmela
