/*
 * Carries codes from links to the sign-in and join calls. Links come from the host, as its start
 * value or as later events, and end in handleCodes. A handoff code goes first, and an invite code
 * beside it is joined only after the exchange has stored a session; an invite code arriving alone
 * while signed out waits until authentication changes. Two sets hold the codes in flight or done,
 * so a repeated link does nothing, and a failure takes the code out again.
 */
#include "DeepLinkRouter.h"

#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/InviteApi.h"
#include "core/session/AuthStore.h"
#include "core/session/Session.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QJsonArray>

namespace murmela {

namespace {
// Accepts a single string or an array of strings. Entries of another type are dropped, and null or
// an object gives an empty list.
QStringList linkTexts(const QJsonValue& value) {
  QStringList links;
  if (value.isString())
    links << value.toString();
  for (const QJsonValue& item : value.toArray()) {
    if (item.isString())
      links << item.toString();
  }
  return links;
}
} // namespace

DeepLinkRouter::DeepLinkRouter(ClientContext* context, QObject* parent) :
    QObject(parent), m_context(context) {
  connect(m_context->authStore(), &AuthStore::isAuthenticatedChanged, this,
          &DeepLinkRouter::joinPendingInvite);
}

void DeepLinkRouter::start() {
  HostBridge* bridge = m_context->hostBridge();
  if (!bridge)
    return;
  // Subscribed before the start links are asked for, so that a link opened during that call is not
  // missed. Should the same link come both ways, the code sets stop the second run.
  m_newLinks = HostEventSubscription(bridge, QStringLiteral("deep-link://new-url"),
                                     [this](const QJsonValue& payload) { handleLinks(linkTexts(payload)); });
  bridge->call(QStringLiteral("deep-link"), QStringLiteral("get_current"))
      .then(this, [this](const HostResult& result) {
        if (!result.ok) {
          qWarning().noquote() << "[app] deep link bootstrap failed:" << result.error;
          m_context->toasts()->error(m_context->localization()->translate("app.updater.deepLinkFailed"));
          return;
        }
        handleLinks(linkTexts(result.value));
      });
}

void DeepLinkRouter::handleLinks(const QStringList& links) {
  handleCodes(parseDeepLinks(links));
}

void DeepLinkRouter::handleCodes(const DeepLinkCodes& codes) {
  if (codes.handoffCode) {
    completeHandoff(*codes.handoffCode, codes.inviteCode);
    return;
  }
  if (!codes.inviteCode)
    return;
  // There is one waiting slot: a second invite opened while signed out replaces the first.
  if (m_context->authStore()->isAuthenticated())
    joinInviteCode(*codes.inviteCode);
  else
    m_pendingInvite = codes.inviteCode;
}

void DeepLinkRouter::joinPendingInvite() {
  if (!m_pendingInvite || !m_context->authStore()->isAuthenticated())
    return;
  // Emptied before the join, so a further authentication change finds nothing left to join.
  const QString code = *std::exchange(m_pendingInvite, std::nullopt);
  joinInviteCode(code);
}

void DeepLinkRouter::completeHandoff(const QString& handoffCode, const std::optional<QString>& inviteCode) {
  if (m_handoffCodes.contains(handoffCode))
    return;
  m_handoffCodes.insert(handoffCode);
  m_context->authApi()
      ->exchangeHandoff(handoffCode)
      .then(
          this,
          [this, inviteCode](const SignInResult& result) {
            m_context->session()->persistSession(result);
            Q_EMIT handoffFinished(true);
            if (inviteCode)
              joinInviteCode(*inviteCode);
          },
          [this, handoffCode](const ApiError& error) {
            // Only the handoff code is freed here. The invite code that came with it is neither
            // joined nor kept, so it takes the link again to use it.
            m_handoffCodes.remove(handoffCode);
            m_context->toasts()->error(
                resolveErrorMessage(m_context->localization(), &error, QStringLiteral("app.handoff.failed")));
            Q_EMIT handoffFinished(false);
          });
}

void DeepLinkRouter::joinInviteCode(const QString& code) {
  if (m_inviteCodes.contains(code))
    return;
  m_inviteCodes.insert(code);
  Localization* text = m_context->localization();
  m_context->inviteApi()->join(code).then(
      this,
      [this, code, text](const Server& server) {
        if (m_opener.joined)
          m_opener.joined(server);
        m_context->toasts()->success(text->translate("app.invite.accepted"));
        Q_EMIT inviteFinished(code, true);
      },
      [this, code, text](const ApiError& error) {
        // Already being a member ends as a success: the invite is looked up for its server id and
        // that server is opened. If the lookup fails too, the user is told of the join error, not
        // of the lookup's.
        if (error.code != QLatin1String("invites.already_member")) {
          inviteFailed(code, error);
          return;
        }
        m_context->inviteApi()->get(code).then(
            this,
            [this, code, text](const InvitePreview& invite) {
              if (m_opener.existing)
                m_opener.existing(invite.serverId);
              m_context->toasts()->info(text->translate("app.invite.alreadyOpened"));
              Q_EMIT inviteFinished(code, true);
            },
            [this, code, error](const ApiError&) {
              qWarning().noquote() << "[app] invite lookup after join conflict failed";
              inviteFailed(code, error);
            });
      });
}

void DeepLinkRouter::inviteFailed(const QString& code, const ApiError& error) {
  m_inviteCodes.remove(code);
  m_context->toasts()->error(
      resolveErrorMessage(m_context->localization(), &error, QStringLiteral("app.invite.openFailed")));
  Q_EMIT inviteFinished(code, false);
}

} // namespace murmela
