#pragma once

#include "core/api/MessageRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace murmela::timeline {

// Longest gap between two messages of one author that still reads as one group.
inline constexpr qint64 groupGapMs = 300'000;

// What decides whether a message is new to the user. Times that do not parse count as unknown.
struct UnreadInputs {
  QString userId;
  std::optional<QString> firstUnreadMessageId;
  std::optional<QString> firstUnreadAt;
  std::optional<QString> joinedAt; // the user's own member record in the server
};

struct RowMarks {
  bool header = false;       // avatar, name and time; otherwise a continuation
  bool unreadRecent = false; // accent marking
  bool divider = false;      // the "New" line stands before this row
  bool own = false;
};

// Null for a time that does not parse.
std::optional<qint64> parseInstant(const QString& iso);

bool startsGroup(const Message* previous, const Message& current);
bool isUnreadRecent(const Message& message, const UnreadInputs& inputs);
// Marks of one row read from the row and its predecessor only, so a view asks just for visible rows.
RowMarks marksAt(const QList<Message>& messages, int row, const UnreadInputs& inputs);

} // namespace murmela::timeline
