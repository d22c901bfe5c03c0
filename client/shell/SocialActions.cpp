/*
 * Carries out invites, blocks, joins and group creation as chains of asynchronous calls. A method
 * makes an `out` call, copies it into its callbacks and returns it while the work is still
 * running; the callback that ends the chain resolves or rejects it. Copies of `out` share one
 * outcome, so the caller sees what the last step decided. Stores are updated before navigation and
 * toasts, so that what gets selected is already loaded.
 */
#include "SocialActions.h"

#include "Navigation.h"
#include "core/ClientContext.h"
#include "core/QmlSingleton.h"
#include "core/api/ConversationApi.h"
#include "core/api/FriendsApi.h"
#include "core/api/InviteApi.h"
#include "core/api/ServerApi.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"

#include <QPointer>

namespace murmela {

// The context is also the QObject parent, so this object is deleted with it and `m_context` needs
// no null check.
SocialActions::SocialActions(ClientContext* context) : QObject(context), m_context(context) {}

SocialActions* SocialActions::of(ClientContext* context) {
  return context->partOr<SocialActions>([context] { return new SocialActions(context); });
}

// QML receives the same instance that C++ callers get from of(), so both see one dialog state.
SocialActions* SocialActions::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(of(ClientContext::of(qml)));
}

// Blanks count as no name: "  " with username "ana" gives "ana". A name with visible text is
// returned as it is, outer blanks included.
QString SocialActions::displayName(const UserSummary& user) const {
  return user.displayName.trimmed().isEmpty() ? user.username : user.displayName;
}

// Member check, invite, friends reload, then the move to the conversation. A server that is not
// loaded rejects the call at once and shows no toast; failures of the later requests go through
// `fail`, which shows one.
ApiCall<NoContent> SocialActions::inviteToServer(const UserSummary& user, const QString& serverId) {
  ApiCall<NoContent> out;
  const Server* server = m_context->servers()->server(serverId);
  if (!server) {
    out.reject(ApiError::noAnswer(QStringLiteral("the server is not loaded")));
    return out;
  }
  // Copied now, because the callbacks run later and must not depend on a pointer obtained from the
  // store.
  const QString serverName = server->name;
  const QString member = displayName(user);
  Localization* text = m_context->localization();
  const auto fail = [this, out, text](const ApiError& error) {
    m_context->toasts()->error(
        resolveErrorMessage(text, &error, QStringLiteral("social.serverInviteSendFailed")));
    out.reject(error);
  };
  // Takes the member list as an argument so that the cached and the freshly fetched list follow
  // the same path. Someone who is already a member ends the call as resolved, with an info toast
  // and no invite sent.
  const auto send = [this, out, user, serverId, serverName, member, text,
                     fail](const QList<Member>& members) {
    for (const Member& entry : members) {
      if (entry.userId == user.userId) {
        m_context->toasts()->info(
            text->translate("app.page.inviteMemberAlreadyThere",
                            {{QStringLiteral("member"), member}, {QStringLiteral("server"), serverName}}));
        out.resolve({});
        return;
      }
    }
    m_context->serverApi()
        ->sendDirectInvite(serverId, user.userId)
        .then(
            this,
            [this, out, user, serverName, member, text](const DirectInviteResult& result) {
              // The bool is ignored: the invite has already gone out, so the chain goes on however
              // the reload ended. Unlike then(), onEnded() is given no receiver object, hence the
              // QPointer that is tested before `this` is used.
              m_context->quietReloaders()->reloadFriendsOverview().onEnded([self =
                                                                                QPointer<SocialActions>(this),
                                                                            this, out, user, result,
                                                                            serverName, member, text](bool) {
                if (!self)
                  return;
                // The conversation id from the invite's answer is the fallback; the friend entry,
                // looked up after the reload, wins when it has one. With "c1" in the answer and
                // "c2" in the entry, "c2" is opened.
                std::optional<QString> conversationId = result.conversationId;
                if (const Friend* entry = m_context->friends()->findFriend(user.userId);
                    entry && entry->directConversationId)
                  conversationId = entry->directConversationId;
                const auto done = [this, out, serverName, member, text] {
                  m_context->toasts()->success(
                      text->translate("app.page.serverInviteSent", {{QStringLiteral("server"), serverName},
                                                                    {QStringLiteral("member"), member}}));
                  out.resolve({});
                };
                // With no conversation yet, the person is selected as a draft contact.
                // WorkspaceSession::keepHomeSelectionValid fills in the conversation id once one
                // with this user appears.
                if (!conversationId) {
                  m_context->workspace()->setSelectedDirectContact(DirectContact{user.userId, std::nullopt});
                  done();
                  return;
                }
                // Reload first, select after: WorkspaceSession::keepHomeSelectionValid replaces a
                // selected id that has no loaded summary with the first conversation.
                m_context->quietReloaders()
                    ->reloadConversation(*conversationId)
                    .onEnded([self = QPointer<SocialActions>(this), this, conversationId, done](bool) {
                      if (!self)
                        return;
                      Navigation::of(m_context)->selectConversationInHome(*conversationId);
                      done();
                    });
              });
            },
            fail);
  };
  // A cached list saves the request. On this path `send` can settle `out` before it is returned,
  // as it does for an existing member.
  if (m_context->servers()->hasMembers(serverId)) {
    send(m_context->servers()->members(serverId));
    return out;
  }
  m_context->serverApi()->getMembers(serverId).then(
      this,
      [this, serverId, send](const QList<Member>& members) {
        // Kept in the store, so that the next invite to this server finds the list there.
        m_context->servers()->setMembers(serverId, members);
        send(members);
      },
      fail);
  return out;
}

// Both directions share one path and differ only in the request and the texts. The call resolves
// after the friends overview reload has ended, so a caller acting on the result does so after that
// refresh.
ApiCall<NoContent> SocialActions::setUserBlocked(const UserSummary& user, bool blocked) {
  ApiCall<NoContent> out;
  const QString name = displayName(user);
  Localization* text = m_context->localization();
  const ApiCall<NoContent> call = blocked ? m_context->friendsApi()->blockUser(user.userId)
                                          : m_context->friendsApi()->unblockUser(user.userId);
  call.then(
      this,
      [this, out, name, blocked, text](const NoContent&) {
        // The reload's own result does not matter here, since the block or unblock has already
        // succeeded.
        m_context->quietReloaders()->reloadFriendsOverview().onEnded(
            [self = QPointer<SocialActions>(this), this, out, name, blocked, text](bool) {
              if (!self)
                return;
              const QVariantMap params{{QStringLiteral("name"), name}};
              m_context->toasts()->success(blocked ? text->translate("app.page.blocked", params)
                                                   : text->translate("app.page.unblocked", params));
              out.resolve({});
            });
      },
      [this, out, blocked, text](const ApiError& error) {
        m_context->toasts()->error(resolveErrorMessage(text, &error,
                                                       blocked ? QStringLiteral("social.userBlockFailed")
                                                               : QStringLiteral("social.userUnblockFailed")));
        out.reject(error);
      });
  return out;
}

// Joining a server one already belongs to counts as success: the server is opened and the call
// resolves, with an info toast in place of the success one. Other errors go to `fail`.
ApiCall<NoContent> SocialActions::joinInviteFromHome(const QString& code) {
  ApiCall<NoContent> out;
  Localization* text = m_context->localization();
  const auto fail = [this, out, text](const ApiError& error) {
    m_context->toasts()->error(resolveErrorMessage(text, &error, QStringLiteral("app.invite.openFailed")));
    out.reject(error);
  };
  m_context->inviteApi()->join(code).then(
      this,
      [this, out, text](const Server& server) {
        Navigation::of(m_context)->openServerRecord(server);
        m_context->toasts()->success(text->translate("app.invite.accepted"));
        out.resolve({});
      },
      [this, out, code, text, fail](const ApiError& error) {
        if (error.code != QLatin1String("invites.already_member")) {
          fail(error);
          return;
        }
        const auto opened = [this, out, text] {
          m_context->toasts()->info(text->translate("app.invite.alreadyOpened"));
          out.resolve({});
        };
        // The invite is read for its server id, which is needed to open the server the user is
        // already in.
        m_context->inviteApi()->get(code).then(
            this,
            [this, opened, fail](const InvitePreview& invite) {
              // A loaded server is opened by id. One the store does not have is fetched first and
              // opened from its record; if that fetch fails, the call is rejected.
              if (m_context->servers()->server(invite.serverId)) {
                Navigation::of(m_context)->openServer(invite.serverId);
                opened();
                return;
              }
              m_context->serverApi()
                  ->getServer(invite.serverId)
                  .then(
                      this,
                      [this, opened](const Server& server) {
                        Navigation::of(m_context)->openServerRecord(server);
                        opened();
                      },
                      fail);
            },
            fail);
      });
  return out;
}

void SocialActions::openNewGroupDialog() {
  // Returning early keeps the signal to real changes, so opening an open dialog notifies nobody.
  if (m_newGroupDialogOpen)
    return;
  m_newGroupDialogOpen = true;
  Q_EMIT newGroupDialogOpenChanged();
}

void SocialActions::closeNewGroupDialog() {
  if (!m_newGroupDialogOpen)
    return;
  m_newGroupDialogOpen = false;
  Q_EMIT newGroupDialogOpenChanged();
}

ApiCall<ConversationSummary> SocialActions::createGroup(const QStringList& memberUserIds,
                                                        const QString& name) {
  ApiCall<ConversationSummary> out;
  // Raised before the request so that submitNewGroup() turns away a second click while the first
  // is running. Both callbacks lower it again; createGroup() itself does not test it.
  m_creatingGroup = true;
  Q_EMIT creatingGroupChanged();
  const QString trimmed = name.trimmed();
  Localization* text = m_context->localization();
  // A blank name is sent as no name: "  " becomes nullopt, while " Team " becomes "Team".
  m_context->conversationApi()
      ->createGroupConversation(memberUserIds,
                                trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed))
      .then(
          this,
          [this, out, text](const ConversationSummary& summary) {
            m_creatingGroup = false;
            Q_EMIT creatingGroupChanged();
            // The summary must be in the store before its id is selected below, otherwise the
            // selection rule in WorkspaceSession finds no such conversation and picks another.
            m_context->conversations()->upsertConversationSummary(summary);
            // The hook is a std::function that may be unset, and calling an empty one would throw.
            if (const auto& load = Navigation::of(m_context)->voiceHooks().loadConversationParticipants)
              load({summary});
            m_context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
            m_context->workspace()->setSelectedConversationId(summary.id);
            // The dialog closes on success only; after a failure it stays open, so the user can
            // try again.
            closeNewGroupDialog();
            m_context->toasts()->success(text->translate("app.page.groupCreated"));
            out.resolve(summary);
          },
          [this, out, text](const ApiError& error) {
            m_creatingGroup = false;
            Q_EMIT creatingGroupChanged();
            m_context->toasts()->error(
                resolveErrorMessage(text, &error, QStringLiteral("social.groupCreateFailed")));
            out.reject(error);
          });
  return out;
}

// The returned call is dropped, because QML learns the outcome from the toasts and the two
// property signals.
void SocialActions::submitNewGroup(const QStringList& memberUserIds, const QString& name) {
  if (!m_creatingGroup)
    createGroup(memberUserIds, name);
}

} // namespace murmela
