/*
 * Turns an invite code into the texts and flags an invite card shows, and starts joining the
 * server. A new code or an attached context starts a lookup in the shared details cache, whose
 * answer fills m_details or sets m_failed. The getters work out their results from that state on
 * each read, so one changed signal refreshes them together. A generation counter keeps late
 * answers for an earlier code out of the card.
 */
#include "InviteCardViewModel.h"

#include "InviteDetailsCache.h"
#include "InviteStatus.h"
#include "core/ClientContext.h"
#include "core/state/ServerStore.h"
#include "i18n/Localization.h"
#include "shell/SocialActions.h"

#include <QPointer>

namespace murmela::home {

InviteCardViewModel::InviteCardViewModel(QObject* parent) : ContextBound(parent) {}

void InviteCardViewModel::contextAttached() {
  // Membership is read from the server list, so the button must be read again when the list
  // changes, though the invite itself is not looked up anew.
  connect(context()->servers(), &ServerStore::serversChanged, this, &InviteCardViewModel::changed);
  connect(context()->localization(), &Localization::languageChanged, this, &InviteCardViewModel::changed);
  load();
}

void InviteCardViewModel::setCode(const QString& code) {
  if (code == m_code)
    return;
  m_code = code;
  Q_EMIT codeChanged();
  load();
}

void InviteCardViewModel::load() {
  // An answer counts only while its number is still the newest. If code A loads as 1 and code B as
  // 2, A's late answer finds 1 against 2 and is dropped.
  const quint64 generation = ++m_generation;
  m_details.reset();
  m_failed = false;
  // A code may be set before the context is there; contextAttached() then loads it. With no code
  // the phase stays "loading", as there are neither details nor a failure.
  if (!context() || m_code.isEmpty()) {
    Q_EMIT changed();
    return;
  }
  // The lookup may be shared with other cards, so a card that moves on only stops listening to it.
  InviteDetailsCache::of(context())->fetch(m_code).then(
      this,
      [this, generation](const InvitePreview& details) {
        if (generation != m_generation)
          return;
        m_details = details;
        Q_EMIT changed();
      },
      [this, generation](const ApiError&) {
        if (generation != m_generation)
          return;
        m_failed = true;
        Q_EMIT changed();
      });
  Q_EMIT changed();
}

QString InviteCardViewModel::translate(const QString& key, const QVariantMap& params) const {
  return context() ? context()->localization()->translate(key, params) : QString();
}

QString InviteCardViewModel::phase() const {
  if (m_details)
    return QStringLiteral("ready");
  return m_failed ? QStringLiteral("failed") : QStringLiteral("loading");
}

QString InviteCardViewModel::serverId() const {
  return m_details ? m_details->serverId : QString();
}

QString InviteCardViewModel::serverName() const {
  return m_details ? m_details->serverName : QString();
}

QString InviteCardViewModel::serverIconUrl() const {
  return m_details ? m_details->serverIconUrl.value_or(QString()) : QString();
}

QString InviteCardViewModel::initials() const {
  return m_details ? serverInitials(m_details->serverName) : QString();
}

QString InviteCardViewModel::membersText() const {
  return m_details ? translate(QStringLiteral("common.membersCount"),
                               {{QStringLiteral("count"), m_details->memberCount}})
                   : QString();
}

QString InviteCardViewModel::statusText() const {
  if (m_details)
    return translate(inviteStatusKey(inviteState(*m_details, QDateTime::currentDateTimeUtc())));
  return translate(m_failed ? QStringLiteral("social.inviteCard.unavailable")
                            : QStringLiteral("social.inviteCard.loading"));
}

bool InviteCardViewModel::unavailable() const {
  if (m_failed)
    return true;
  // Judged against the clock at the moment of the read, so the same details can be usable at one
  // read and expired at a later one.
  return m_details && !inviteUsable(inviteState(*m_details, QDateTime::currentDateTimeUtc()));
}

bool InviteCardViewModel::member() const {
  return m_details && context() && context()->servers()->server(m_details->serverId);
}

QString InviteCardViewModel::buttonText() const {
  if (m_running)
    return translate(QStringLiteral("social.inviteCard.opening"));
  return translate(member() ? QStringLiteral("social.actions.open") : QStringLiteral("social.actions.join"));
}

ApiCall<NoContent> InviteCardViewModel::join() {
  // buttonEnabled() also demands loaded details, so a join cannot start during the lookup.
  if (!context() || !buttonEnabled())
    return ApiCall<NoContent>::failed(ApiError::noAnswer(QStringLiteral("the invite cannot be opened now")));
  m_running = true;
  Q_EMIT changed();
  const ApiCall<NoContent> call = SocialActions::of(context())->joinInviteFromHome(m_code);
  // The card may be destroyed before the join ends; the QPointer is then null and the handler
  // touches nothing.
  call.onEnded([self = QPointer<InviteCardViewModel>(this)](bool) {
    if (!self)
      return;
    self->m_running = false;
    Q_EMIT self->changed();
  });
  return call;
}

} // namespace murmela::home
