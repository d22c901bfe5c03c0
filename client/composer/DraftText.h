#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace murmela::composer {

enum class MentionType { User, Role };

// A stretch of the draft's text that stands for a mention; end is exclusive.
struct MentionRange {
  QString id;
  MentionType type = MentionType::User;
  QString label;
  int start = 0;
  int end = 0;
  bool operator==(const MentionRange&) const = default;
};

struct Draft {
  QString text;
  QList<MentionRange> ranges; // sorted by start
  bool operator==(const Draft&) const = default;
};

// The ranges after the text changed from `before` to `after`: ranges before the changed region stay,
// ranges after it move, and a range the edit touched is dropped (its text stays as typed).
QList<MentionRange> adjustRanges(const QString& before, const QString& after,
                                 const QList<MentionRange>& ranges);

// The text with each well-formed range replaced by its "<@id>" or "<@&id>" token.
QString encodeDraft(const Draft& draft);

// The label of a mentioned user or role, or nothing when it is not known.
using MentionLookup = std::function<std::optional<QString>(MentionType type, const QString& id)>;
// Stored content back into text and ranges; unknown ids get the fallback label but keep their range,
// so saving again writes the same token.
Draft decodeDraft(const QString& content, const MentionLookup& lookup, const QString& userFallback,
                  const QString& roleFallback);

// An "@" trigger before the caret: where the "@" stands and what follows it.
struct MentionTrigger {
  int start = 0;
  QString query;
  bool operator==(const MentionTrigger&) const = default;
};
std::optional<MentionTrigger> findMentionTrigger(const QString& text, int caret);

// Replaces the trigger's region (up to the caret) by "@label " and records the mention. Returns the new
// caret.
int applyMention(Draft& draft, const MentionTrigger& trigger, int caret, const MentionRange& mention);

} // namespace murmela::composer
