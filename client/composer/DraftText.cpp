/*
 * Converts between stored message content, where a mention is an id token, and a draft whose plain
 * text shows "@label" with index ranges marking the mentions. Decoding builds the ranges,
 * adjusting carries them through an edit, the trigger functions turn a typed "@" into a new range,
 * and encoding writes the tokens back. Ranges are offsets into the draft's own text and cover the
 * "@" plus the label, so text and ranges must change together.
 */
#include "DraftText.h"

#include "core/content/MessageContent.h"

#include <algorithm>

namespace murmela::composer {

// Treats the edit as one replaced region, found by stripping the common start and end. From "hi
// @Ann" to "oh hi @Ann" the prefix is 0, the suffix 7 and the delta 3, so the range 3..7 becomes
// 6..10.
QList<MentionRange> adjustRanges(const QString& before, const QString& after,
                                 const QList<MentionRange>& ranges) {
  if (before == after || ranges.isEmpty())
    return ranges;
  const int oldLength = int(before.size());
  const int newLength = int(after.size());
  int prefix = 0;
  while (prefix < oldLength && prefix < newLength && before[prefix] == after[prefix])
    ++prefix;
  // The suffix stops at the prefix so that repeated characters aren't counted twice: "aa" to "aaa"
  // gives prefix 2 and suffix 0, an insertion at 2.
  int suffix = 0;
  while (oldLength - suffix > prefix && newLength - suffix > prefix &&
         before[oldLength - 1 - suffix] == after[newLength - 1 - suffix])
    ++suffix;
  const int changedEnd = oldLength - suffix;
  const int delta = newLength - oldLength;
  QList<MentionRange> out;
  for (MentionRange range : ranges) {
    // Touching an edge is not overlapping: text typed directly after a mention leaves it whole. A
    // range meeting neither test is dropped.
    if (range.end <= prefix) {
      out.append(range);
    } else if (range.start >= changedEnd) {
      range.start += delta;
      range.end += delta;
      out.append(range);
    }
  }
  return out;
}

QString encodeDraft(const Draft& draft) {
  QList<MentionRange> ranges = draft.ranges;
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const MentionRange& a, const MentionRange& b) { return a.start < b.start; });
  QString out;
  int at = 0;
  for (const MentionRange& range : std::as_const(ranges)) {
    // A range that is out of bounds or overlaps the one just written is skipped without moving
    // `at`, so its characters still go out as plain text.
    if (range.start < at || range.end > draft.text.size() || range.start < 0 || range.end < range.start)
      continue;
    out += draft.text.mid(at, range.start - at);
    out += (range.type == MentionType::Role ? QStringLiteral("<@&") : QStringLiteral("<@")) + range.id +
           QLatin1Char('>');
    at = range.end;
  }
  out += draft.text.mid(at);
  return out;
}

Draft decodeDraft(const QString& content, const MentionLookup& lookup, const QString& userFallback,
                  const QString& roleFallback) {
  using Kind = timeline::ContentSegment::Kind;
  Draft draft;
  for (const timeline::ContentSegment& segment : timeline::parseContent(content, true)) {
    if (segment.kind != Kind::UserMention && segment.kind != Kind::RoleMention) {
      draft.text += segment.text;
      continue;
    }
    const MentionType type = segment.kind == Kind::RoleMention ? MentionType::Role : MentionType::User;
    // An empty lookup function is allowed and counts as an unknown id.
    const QString label = (lookup ? lookup(type, segment.id) : std::nullopt)
                              .value_or(type == MentionType::Role ? roleFallback : userFallback);
    const int start = int(draft.text.size());
    draft.text += QLatin1Char('@') + label;
    draft.ranges.append({segment.id, type, label, start, int(draft.text.size())});
  }
  return draft;
}

// Walks back from the caret to the nearest "@", giving up at whitespace. "hi @an" with the caret
// at 6 gives start 3 and query "an".
std::optional<MentionTrigger> findMentionTrigger(const QString& text, int caret) {
  if (caret < 0 || caret > text.size())
    return std::nullopt;
  int at = caret - 1;
  while (at >= 0 && !text[at].isSpace() && text[at] != QLatin1Char('@'))
    --at;
  if (at < 0 || text[at] != QLatin1Char('@'))
    return std::nullopt;
  // The "@" must open a word, so "me@an" as in a mail address gives no trigger.
  if (at > 0) {
    const QChar before = text[at - 1];
    if (!before.isSpace() && before != QLatin1Char('(') && before != QLatin1Char('[') &&
        before != QLatin1Char('{'))
      return std::nullopt;
  }
  return MentionTrigger{at, text.mid(at + 1, caret - at - 1)};
}

// With "hi @an", caret 6 and label "Anna", six characters replace three: later ranges move by 3,
// the mention covers 3..8 and the caret returned is 9. The trailing space stays outside the range,
// so typing after it keeps the mention.
int applyMention(Draft& draft, const MentionTrigger& trigger, int caret, const MentionRange& mention) {
  const QString inserted = QLatin1Char('@') + mention.label + QLatin1Char(' ');
  const int start = trigger.start;
  const int end = std::max(caret, start);
  const int delta = int(inserted.size()) - (end - start);
  QList<MentionRange> ranges;
  for (MentionRange range : std::as_const(draft.ranges)) {
    if (range.end <= start) {
      ranges.append(range);
    } else if (range.start >= end) {
      range.start += delta;
      range.end += delta;
      ranges.append(range);
    }
  }
  draft.text = draft.text.left(start) + inserted + draft.text.mid(end);
  MentionRange added = mention;
  added.start = start;
  added.end = start + 1 + int(mention.label.size());
  ranges.append(added);
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const MentionRange& a, const MentionRange& b) { return a.start < b.start; });
  draft.ranges = ranges;
  return start + int(inserted.size());
}

} // namespace murmela::composer
