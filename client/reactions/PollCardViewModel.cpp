/*
 * Turns a poll record into the texts and option rows of a card, and sends votes for it through the
 * message API. The setters store a new poll or a new target message and emit a signal, after which
 * the texts are worked out afresh on each read; nothing derived is kept. The two target ids share
 * one counter, by which a vote's answer can tell whether the card has moved to another message
 * since it was sent.
 */
#include "PollCardViewModel.h"

#include "PollMath.h"
#include "core/ClientContext.h"
#include "core/api/ApiError.h"
#include "core/api/MessageApi.h"
#include "core/state/ToastStore.h"
#include "i18n/Formatting.h"
#include "i18n/Localization.h"

#include <QJsonObject>

namespace murmela::reactions {

PollCardViewModel::PollCardViewModel(QObject* parent) : ContextBound(parent) {}

// Texts read before this point were empty or lacked a language, so they are announced once here
// and again at each change of language.
void PollCardViewModel::contextAttached() {
  connect(context()->localization(), &Localization::languageChanged, this, &PollCardViewModel::changed);
  Q_EMIT changed();
}

QString PollCardViewModel::translate(const QString& key, const QVariantMap& params) const {
  return context() ? context()->localization()->translate(key, params) : QString();
}

// A vote still running belongs to the old target. Raising the counter makes its answer stale, and
// clearing the flag lets the new target be voted on at once; setMessageId does the same. Setting
// both ids raises the counter twice, which is harmless as it is only compared for equality.
void PollCardViewModel::setChannelId(const QString& id) {
  if (id == m_channelId)
    return;
  m_channelId = id;
  ++m_target;
  m_voting = false;
  Q_EMIT targetChanged();
  Q_EMIT changed();
}

void PollCardViewModel::setMessageId(const QString& id) {
  if (id == m_messageId)
    return;
  m_messageId = id;
  ++m_target;
  m_voting = false;
  Q_EMIT targetChanged();
  Q_EMIT changed();
}

void PollCardViewModel::setPoll(const QVariantMap& poll) {
  m_pollValue = poll;
  m_poll = Poll::fromJson(QJsonObject::fromVariantMap(poll));
  Q_EMIT changed();
}

// There is no source map on this path, so the old one is cleared and the `poll` property reads as
// empty while the card shows the record.
void PollCardViewModel::setPoll(const Poll& poll) {
  m_pollValue.clear();
  m_poll = poll;
  Q_EMIT changed();
}

QString PollCardViewModel::metaText() const {
  QString text = translate(m_poll.multipleChoice ? QStringLiteral("chat.poll.multipleChoice")
                                                 : QStringLiteral("chat.poll.singleChoice"));
  // Closed is tested first, so a closed poll shows no closing date even if it has one.
  if (m_poll.isClosed) {
    text += QStringLiteral(" · ") + translate(QStringLiteral("chat.poll.closed"));
  } else if (m_poll.closesAt && !m_poll.closesAt->isEmpty() && context()) {
    const QString date = formatDateTime(*m_poll.closesAt, context()->localization()->currentLanguage());
    text += QStringLiteral(" · ") +
            translate(QStringLiteral("chat.poll.closesAt"), {{QStringLiteral("date"), date}});
  }
  return text;
}

QString PollCardViewModel::totalText() const {
  if (!context())
    return {};
  const QString count = formatNumber(m_poll.totalVoters, context()->localization()->currentLanguage());
  return translate(QStringLiteral("chat.poll.totalVoters"), {{QStringLiteral("count"), count}});
}

// Percentages and leaders are lists parallel to the options, read by the same index. An option
// with 3 of 4 votes gets the text "3 · 75%".
QVariantList PollCardViewModel::options() const {
  const QList<int> percents = pollPercentages(m_poll);
  const QList<bool> leaders = pollLeaders(m_poll);
  const Language language = context() ? context()->localization()->currentLanguage() : Language::Tr;
  QVariantList out;
  for (int i = 0; i < m_poll.options.size(); ++i) {
    const PollOption& o = m_poll.options.at(i);
    out.append(QVariantMap{
        {QStringLiteral("id"), o.id},
        {QStringLiteral("label"), o.label},
        {QStringLiteral("voteCount"), o.voteCount},
        {QStringLiteral("percent"), percents.at(i)},
        {QStringLiteral("countText"), formatNumber(o.voteCount, language) + QStringLiteral(" · ") +
                                          QString::number(percents.at(i)) + QStringLiteral("%")},
        {QStringLiteral("selected"), o.votedByCurrentUser},
        {QStringLiteral("leading"), leaders.at(i)}});
  }
  return out;
}

ApiCall<NoContent> PollCardViewModel::vote(const QString& optionId) {
  if (!context() || m_poll.isClosed || m_voting || optionId.isEmpty())
    return ApiCall<NoContent>::failed(ApiError::noAnswer(QStringLiteral("no vote now")));
  // Set before the request goes out, so a second click is refused until the answer comes or the
  // target changes.
  m_voting = true;
  Q_EMIT changed();
  // Copied into both callbacks: a vote sent at 2 and answered when the counter is at 3 must not
  // end a vote that the new target has started.
  const quint64 target = m_target;
  const ApiCall<NoContent> call = context()->messageApi()->castPollVote(m_channelId, m_messageId, optionId);
  call.then(
      this,
      [this, target](const NoContent&) {
        if (target != m_target)
          return;
        m_voting = false;
        Q_EMIT changed();
      },
      [this, target](const ApiError& error) {
        // The toast comes before the target check, so a failed vote is reported even if the card
        // has moved on.
        context()->toasts()->error(
            resolveErrorMessage(context()->localization(), &error, QStringLiteral("chat.poll.voteFailed")));
        if (target != m_target)
          return;
        m_voting = false;
        Q_EMIT changed();
      });
  return call;
}

} // namespace murmela::reactions
