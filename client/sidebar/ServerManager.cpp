#include "ServerManager.h"

#include "ChannelTree.h"
#include "core/ClientContext.h"
#include "core/api/InviteApi.h"
#include "core/api/ServerApi.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"
#include "shell/Navigation.h"

#include <QDebug>

namespace murmela {

ServerManager::ServerManager(QObject* parent) : QObject(parent) {}

void ServerManager::componentComplete() {
  if (!m_context)
    attach(ClientContext::of(qmlEngine(this)));
}

void ServerManager::attach(ClientContext* context) {
  if (!context)
    qWarning() << "[sidebar] no client context for server management";
  m_context = context;
}

void ServerManager::setBusy(bool on) {
  if (m_busy == on)
    return;
  m_busy = on;
  Q_EMIT busyChanged();
}

void ServerManager::setError(const QString& text) {
  if (m_error == text)
    return;
  m_error = text;
  Q_EMIT errorChanged();
}

void ServerManager::clearError() {
  setError({});
}

void ServerManager::fail(const ApiError& error, const QString& fallbackKey) {
  setError(resolveErrorMessage(m_context->localization(), &error, fallbackKey));
  setBusy(false);
  Q_EMIT finished(false);
}

bool ServerManager::isOwner(const QString& serverId) const {
  if (!m_context)
    return false;
  const Server* server = m_context->servers()->server(serverId);
  const std::optional<QString> userId = m_context->authStore()->currentUserId();
  return server && userId && server->ownerId == *userId;
}

bool ServerManager::deleteConfirmed(const QString& typed, const QString& serverName) {
  return !serverName.isEmpty() && typed.trimmed() == serverName;
}

bool ServerManager::canOpenSettings(const QString& serverId) const {
  if (!m_context)
    return false;
  const Server* server = m_context->servers()->server(serverId);
  if (!server)
    return false;
  return isOwner(serverId) ||
         server->currentUserPermissions.contains(QStringLiteral("ManageServerSettings")) ||
         server->currentUserPermissions.contains(QStringLiteral("ManageRoles"));
}

void ServerManager::createServer(const QString& name) {
  const QString trimmed = name.trimmed();
  if (!m_context || m_busy || trimmed.isEmpty())
    return;
  setError({});
  setBusy(true);
  m_context->serverApi()->create(trimmed).then(
      this,
      [this](const Server& server) {
        m_context->servers()->addServer(server);
        setBusy(false);
        Q_EMIT finished(true);
      },
      [this](const ApiError& error) { fail(error, QStringLiteral("createServer.error.generic")); });
}

void ServerManager::joinServer(const QString& codeOrLink) {
  const QString code = sidebar::inviteCodeFromText(codeOrLink);
  if (!m_context || m_busy || code.isEmpty())
    return;
  setError({});
  setBusy(true);
  m_context->inviteApi()->join(code).then(
      this,
      [this](const Server& server) {
        ServerStore* servers = m_context->servers();
        if (servers->server(server.id))
          servers->updateServer(server);
        else
          servers->addServer(server);
        setBusy(false);
        Q_EMIT finished(true);
      },
      [this](const ApiError& error) { fail(error, QStringLiteral("createServer.error.invalidInvite")); });
}

void ServerManager::removeServer(const QString& serverId, bool fromDock) {
  if (!m_context || m_busy || !m_context->servers()->server(serverId))
    return;
  const bool owner = isOwner(serverId);
  ServerStore* servers = m_context->servers();
  setError({});
  setBusy(true);

  // Leave the voice room first when it belongs to this server (from the dock only for the open server).
  const QString voiceChannel = m_context->hubEventHooks().voiceChannelId();
  const QList<Channel> channels = servers->channels(serverId);
  const bool inVoiceHere =
      !voiceChannel.isEmpty() &&
      std::any_of(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == voiceChannel; });
  if (inVoiceHere && (!fromDock || servers->activeServerId() == serverId)) {
    if (const auto& leave = Navigation::of(m_context)->voiceHooks().leaveVoiceChannel)
      leave();
  }

  const ApiCall<NoContent> call =
      owner ? m_context->serverApi()->deleteServer(serverId) : m_context->serverApi()->leave(serverId);
  call.then(
      this,
      [this, serverId, owner, fromDock](const NoContent&) {
        ServerStore* servers = m_context->servers();
        WorkspaceStore* workspace = m_context->workspace();
        const bool wasActive = servers->activeServerId() == serverId;
        if (RealtimeHub* hub = m_context->realtime())
          hub->leaveServer(serverId);
        servers->removeServer(serverId);
        if (!fromDock) {
          Navigation::of(m_context)->selectHome();
        } else if (!workspace->isHome() && wasActive && !servers->servers().isEmpty()) {
          Navigation::of(m_context)->openServer(servers->servers().first().id);
        }
        m_context->toasts()->success(
            owner ? m_context->localization()->translate("serverManage.success.delete")
                  : m_context->localization()->translate("serverManage.success.leave"));
        setBusy(false);
        Q_EMIT finished(true);
      },
      [this, owner](const ApiError& error) {
        m_context->toasts()->error(resolveErrorMessage(m_context->localization(), &error,
                                                       owner ? QStringLiteral("serverManage.error.delete")
                                                             : QStringLiteral("serverManage.error.leave")));
        setBusy(false);
        Q_EMIT finished(false);
      });
}

} // namespace murmela
