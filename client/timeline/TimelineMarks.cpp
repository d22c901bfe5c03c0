#include "TimelineMarks.h"

#include <QDateTime>

namespace murmela::timeline {

std::optional<qint64> parseInstant(const QString& iso) {
  if (iso.isEmpty())
    return std::nullopt;
  QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!time.isValid())
    time = QDateTime::fromString(iso, Qt::ISODate);
  if (!time.isValid())
    return std::nullopt;
  return time.toMSecsSinceEpoch();
}

namespace {
std::optional<qint64> parseOptional(const std::optional<QString>& iso) {
  return iso ? parseInstant(*iso) : std::nullopt;
}
} // namespace

bool startsGroup(const Message* previous, const Message& current) {
  if (!previous || previous->authorId != current.authorId)
    return true;
  const auto before = parseInstant(previous->createdAt);
  const auto now = parseInstant(current.createdAt);
  // Without both times the gap is unknown; a header is the safer reading.
  if (!before || !now)
    return true;
  return *now - *before > groupGapMs;
}

bool isUnreadRecent(const Message& message, const UnreadInputs& inputs) {
  if (message.authorId == inputs.userId)
    return false;
  const auto created = parseInstant(message.createdAt);
  if (!created)
    return false;
  if (const auto joined = parseOptional(inputs.joinedAt); joined && *created <= *joined)
    return false;
  if (inputs.firstUnreadMessageId && message.id == *inputs.firstUnreadMessageId)
    return true;
  const auto firstUnread = parseOptional(inputs.firstUnreadAt);
  return firstUnread && *created > *firstUnread;
}

RowMarks marksAt(const QList<Message>& messages, int row, const UnreadInputs& inputs) {
  RowMarks marks;
  if (row < 0 || row >= messages.size())
    return marks;
  const Message& current = messages[row];
  const Message* previous = row > 0 ? &messages[row - 1] : nullptr;
  marks.own = current.authorId == inputs.userId;
  marks.header = startsGroup(previous, current);
  marks.unreadRecent = isUnreadRecent(current, inputs);
  marks.divider = marks.unreadRecent && (!previous || !isUnreadRecent(*previous, inputs));
  return marks;
}

} // namespace murmela::timeline
