/*
 * Runs the requests that create, join, leave and delete a server and writes their results into the
 * server store. Each request method returns early, without a signal, when there is no context,
 * another request is running or its input is unusable; otherwise it clears the error, raises busy
 * and sends the call. The success handlers change the store first, then drop busy and emit
 * finished last, so a listener sees the settled state and can start the next request at once.
 * Create and join keep a failure's text in the error property, while removal shows it as a toast.
 */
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

ServerManager::ServerManager(QObject* parent) : ContextBound(parent) {}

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

// Shared failure path of createServer and joinServer. The text is set before finished(false) goes
// out, so a listener can read error right away.
void ServerManager::fail(const ApiError& error, const QString& fallbackKey) {
  setError(resolveErrorMessage(context()->localization(), &error, fallbackKey));
  setBusy(false);
  Q_EMIT finished(false);
}

// False until the server is in the store and a user is signed in, so a missing user id is never
// compared with the owner's.
bool ServerManager::isOwner(const QString& serverId) const {
  if (!context())
    return false;
  const Server* server = context()->servers()->server(serverId);
  const std::optional<QString> userId = context()->authStore()->currentUserId();
  return server && userId && server->ownerId == *userId;
}

// The empty-name test matters: without it an empty server name and an empty field would compare
// equal and confirm the deletion.
bool ServerManager::deleteConfirmed(const QString& typed, const QString& serverName) {
  return !serverName.isEmpty() && typed.trimmed() == serverName;
}

bool ServerManager::canOpenSettings(const QString& serverId) const {
  if (!context())
    return false;
  const Server* server = context()->servers()->server(serverId);
  if (!server)
    return false;
  return isOwner(serverId) ||
         server->currentUserPermissions.contains(QStringLiteral("ManageServerSettings")) ||
         server->currentUserPermissions.contains(QStringLiteral("ManageRoles"));
}

void ServerManager::createServer(const QString& name) {
  // A blank name ends here with no finished signal, so a caller must not wait for one.
  const QString trimmed = name.trimmed();
  if (!context() || m_busy || trimmed.isEmpty())
    return;
  setError({});
  setBusy(true);
  context()->serverApi()->create(trimmed).then(
      this,
      [this](const Server& server) {
        context()->servers()->addServer(server);
        setBusy(false);
        Q_EMIT finished(true);
      },
      [this](const ApiError& error) { fail(error, QStringLiteral("createServer.error.generic")); });
}

void ServerManager::joinServer(const QString& codeOrLink) {
  const QString code = sidebar::inviteCodeFromText(codeOrLink);
  if (!context() || m_busy || code.isEmpty())
    return;
  setError({});
  setBusy(true);
  context()->inviteApi()->join(code).then(
      this,
      [this](const Server& server) {
        ServerStore* servers = context()->servers();
        // A server the store already holds is updated rather than added a second time.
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
  if (!context() || m_busy || !context()->servers()->server(serverId))
    return;
  // Read once before the request and captured by the handlers: after the removal the store no
  // longer has the server, isOwner would give false and an owner's deletion would be announced as
  // leaving.
  const bool owner = isOwner(serverId);
  ServerStore* servers = context()->servers();
  setError({});
  setBusy(true);

  // Leave the voice room first when it belongs to this server (from the dock only for the open server).
  const QString voiceChannel = context()->hubEventHooks().voiceChannelId();
  const QList<Channel> channels = servers->channels(serverId);
  const bool inVoiceHere =
      !voiceChannel.isEmpty() &&
      std::any_of(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == voiceChannel; });
  if (inVoiceHere && (!fromDock || servers->activeServerId() == serverId)) {
    // The hook is tested first because calling an unset one would fail.
    if (const auto& leave = Navigation::of(context())->voiceHooks().leaveVoiceChannel)
      leave();
  }

  const ApiCall<NoContent> call =
      owner ? context()->serverApi()->deleteServer(serverId) : context()->serverApi()->leave(serverId);
  call.then(
      this,
      [this, serverId, owner, fromDock](const NoContent&) {
        ServerStore* servers = context()->servers();
        WorkspaceStore* workspace = context()->workspace();
        // Taken before removeServer changes the store, since the choice of the next screen depends
        // on what was open until then.
        const bool wasActive = servers->activeServerId() == serverId;
        if (RealtimeHub* hub = context()->realtime())
          hub->leaveServer(serverId);
        servers->removeServer(serverId);
        if (!fromDock) {
          Navigation::of(context())->selectHome();
        } else if (!workspace->isHome() && wasActive && !servers->servers().isEmpty()) {
          // The removed server has already left the list, so the first entry is another one; the
          // empty test above guards first().
          Navigation::of(context())->openServer(servers->servers().first().id);
        }
        context()->toasts()->success(
            owner ? context()->localization()->translate("serverManage.success.delete")
                  : context()->localization()->translate("serverManage.success.leave"));
        setBusy(false);
        Q_EMIT finished(true);
      },
      [this, owner](const ApiError& error) {
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       owner ? QStringLiteral("serverManage.error.delete")
                                                             : QStringLiteral("serverManage.error.leave")));
        setBusy(false);
        Q_EMIT finished(false);
      });
}

} // namespace murmela
