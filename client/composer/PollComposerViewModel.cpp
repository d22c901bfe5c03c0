/*
 * Holds the entries of a poll form and turns them into one outgoing message. Setters ignore values
 * that would change nothing and signal the rest, so bound views refresh only on real edits. The
 * validity rule behind canCreate also guards create, which marks the form busy until the reply
 * arrives. Success clears the form through reset and then announces it, while failure keeps the
 * entries and shows a toast.
 */
#include "PollComposerViewModel.h"

#include "core/ClientContext.h"
#include "core/api/MessageApi.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

#include <QSet>

namespace murmela {

namespace composer {

QList<std::optional<int>> pollDurations() {
  // The form stores a position in this list, not the hours, so inserting or reordering entries
  // changes what a stored index means; the default 4 selects 24 hours.
  return {std::nullopt, 1, 4, 8, 24, 72, 168};
}

bool pollIsValid(const QString& question, const QStringList& options) {
  if (question.trimmed().isEmpty())
    return false;
  // Blank options are skipped, not refused: "Yes", "", "No" passes with two, while "Yes", " yes "
  // fails as a duplicate.
  QSet<QString> seen;
  for (const QString& option : options) {
    const QString trimmed = option.trimmed();
    if (trimmed.isEmpty())
      continue;
    const QString folded = trimmed.toCaseFolded();
    if (seen.contains(folded))
      return false;
    seen.insert(folded);
  }
  return seen.size() >= 2;
}

} // namespace composer

PollComposerViewModel::PollComposerViewModel(QObject* parent) : ContextBound(parent) {}

void PollComposerViewModel::setChannelId(const QString& id) {
  if (id == m_channelId)
    return;
  m_channelId = id;
  Q_EMIT changed();
}

void PollComposerViewModel::setQuestion(const QString& question) {
  // Cutting before the comparison means text typed past 200 characters counts as no change and
  // sends no signal.
  const QString cut = question.left(200);
  if (cut == m_question)
    return;
  m_question = cut;
  Q_EMIT changed();
}

void PollComposerViewModel::setMultipleChoice(bool on) {
  if (on == m_multipleChoice)
    return;
  m_multipleChoice = on;
  Q_EMIT changed();
}

void PollComposerViewModel::setDurationIndex(int index) {
  if (index == m_durationIndex || index < 0 || index >= composer::pollDurations().size())
    return;
  m_durationIndex = index;
  Q_EMIT changed();
}

bool PollComposerViewModel::canCreate() const {
  return !m_creating && composer::pollIsValid(m_question, m_options);
}

void PollComposerViewModel::setOption(int index, const QString& text) {
  if (index < 0 || index >= m_options.size() || m_options[index] == text.left(80))
    return;
  m_options[index] = text.left(80);
  // Typing emits no optionsChanged, so bindings on options are re-read only when rows are added,
  // removed or reset.
  Q_EMIT changed();
}

void PollComposerViewModel::addOption() {
  if (m_options.size() >= 8)
    return;
  m_options.append(QString());
  Q_EMIT optionsChanged();
  Q_EMIT changed();
}

void PollComposerViewModel::removeOption(int index) {
  if (m_options.size() <= 2 || index < 0 || index >= m_options.size())
    return;
  m_options.removeAt(index);
  Q_EMIT optionsChanged();
  Q_EMIT changed();
}

void PollComposerViewModel::reset() {
  m_question.clear();
  m_options = {QString(), QString()};
  m_multipleChoice = false;
  m_durationIndex = 4;
  Q_EMIT optionsChanged();
  Q_EMIT changed();
}

void PollComposerViewModel::create() {
  if (!context() || m_channelId.isEmpty() || !canCreate())
    return;
  OutgoingPoll poll;
  poll.question = m_question.trimmed();
  for (const QString& option : std::as_const(m_options)) {
    // Blank rows are left out here; canCreate has already made sure that at least two options
    // remain.
    if (!option.trimmed().isEmpty())
      poll.options.append(option.trimmed());
  }
  poll.multipleChoice = m_multipleChoice;
  poll.durationHours = composer::pollDurations().at(m_durationIndex);
  OutgoingMessage message;
  message.poll = poll;
  // Set before the send so that canCreate turns false and a second create returns early while the
  // request runs.
  m_creating = true;
  Q_EMIT changed();
  context()
      ->messageApi()
      ->send(m_channelId, message)
      .then(
          this,
          [this](const Message&) {
            // Cleared before reset, whose changed signal makes views re-read creating and
            // canCreate.
            m_creating = false;
            reset();
            Q_EMIT created();
          },
          [this](const ApiError& error) {
            m_creating = false;
            Q_EMIT changed();
            context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                           QStringLiteral("chat.poll.createFailed")));
          });
}

} // namespace murmela
