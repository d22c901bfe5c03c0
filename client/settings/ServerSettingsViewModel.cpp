/*
 * Answers each property from the stores at the moment it is read and keeps no copy; its one field
 * is the id of the server whose change is pending. Store signals are funnelled into the single
 * changed signal, on which QML reads the properties again. A write runs the other way: the new
 * value goes into the server store, then the request is sent, and either reply writes the store
 * once more.
 */
#include "ServerSettingsViewModel.h"

#include "core/ClientContext.h"
#include "core/api/ApiError.h"
#include "core/api/ServerApi.h"
#include "core/session/AuthStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"
#include "i18n/Translate.h"

namespace murmela {

ServerSettingsViewModel::ServerSettingsViewModel(QObject* parent) : ContextBound(parent) {}

void ServerSettingsViewModel::contextAttached() {
  ClientContext* c = context();
  connect(c->servers(), &ServerStore::activeServerIdChanged, this, &ServerSettingsViewModel::changed);
  connect(c->servers(), &ServerStore::serversChanged, this, &ServerSettingsViewModel::changed);
  // This signal names the server whose members changed, so changes in servers other than the open
  // one are dropped.
  connect(c->servers(), &ServerStore::membersChanged, this, [this](const QString& id) {
    if (id == serverId())
      Q_EMIT changed();
  });
  connect(c->workspace(), &WorkspaceStore::activeWorkspaceChanged, this, &ServerSettingsViewModel::changed);
  connect(c->authStore(), &AuthStore::userChanged, this, &ServerSettingsViewModel::changed);
  Q_EMIT changed();
}

bool ServerSettingsViewModel::isAvailable() const {
  return !serverId().isEmpty();
}

QString ServerSettingsViewModel::serverId() const {
  // The home workspace counts as having no server, whatever activeServerId() holds. The empty id
  // makes the other getters report unavailable, unloaded and unnamed.
  if (!context() || context()->workspace()->isHome())
    return {};
  return context()->servers()->activeServerId();
}

QString ServerSettingsViewModel::serverName() const {
  const Server* server = context() ? context()->servers()->server(serverId()) : nullptr;
  return server ? server->name : QString();
}

// An empty result means the value is not known, which differs from a stored false: isLoaded()
// tests for a value, while mentionsEnabled() turns a missing one into false.
std::optional<bool> ServerSettingsViewModel::ownMentionsEnabled(const QString& id) const {
  if (!context() || id.isEmpty() || !context()->servers()->server(id))
    return std::nullopt;
  const std::optional<QString> userId = context()->authStore()->currentUserId();
  if (!userId)
    return std::nullopt;
  for (const Member& member : context()->servers()->members(id)) {
    if (member.userId == *userId)
      return member.mentionsEnabled;
  }
  return std::nullopt;
}

bool ServerSettingsViewModel::isLoaded() const {
  return ownMentionsEnabled(serverId()).has_value();
}

bool ServerSettingsViewModel::mentionsEnabled() const {
  return ownMentionsEnabled(serverId()).value_or(false);
}

void ServerSettingsViewModel::setMentionsEnabled(bool enabled) {
  const QString id = serverId();
  const std::optional<bool> previous = ownMentionsEnabled(id);
  // A value in previous proves that the context, the server, the signed-in user and the member
  // entry exist, which the dereferences below rely on. A pending change blocks switches for every
  // server, not just its own, because m_saving holds one id.
  if (!previous || isSaving() || *previous == enabled)
    return;
  ClientContext* c = context();
  const QString userId = *c->authStore()->currentUserId();
  // Shown at once; the answer confirms it or the old value comes back.
  c->servers()->updateMemberMentionsEnabled(id, userId, enabled);
  m_saving = id;
  Q_EMIT changed();
  c->serverApi()
      ->updateOwnMentionPreference(id, enabled)
      .then(
          this,
          [this, id](const MentionPreference& answer) {
            // The reply uses the captured id, not serverId(), since another server may have been
            // opened meanwhile. The value written is the one the service answered with.
            m_saving.clear();
            context()->servers()->updateMemberMentionsEnabled(id, answer.userId, answer.mentionsEnabled);
            Q_EMIT changed();
          },
          [this, id, userId, old = *previous](const ApiError& error) {
            // The store already holds the new value here, so the old one has to come from the
            // capture: switching from true to false and failing writes true again.
            m_saving.clear();
            context()->servers()->updateMemberMentionsEnabled(id, userId, old);
            Q_EMIT changed();
            context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                           i18nKey("settings.toast.serverMentionsFailed")));
          });
}

} // namespace murmela
