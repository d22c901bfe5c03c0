/*
 * Splits message text into segments for display and offers small text helpers around it.
 * parseContent() cuts out mention tokens first, then passes the remaining text to splitLinks(),
 * and what is still text to splitBroadcasts(). Each splitter keeps a position `at` up to which the
 * text has been emitted, so skipped matches stay part of the surrounding text. decodePlainText()
 * reads the same mention tokens but returns a flat string.
 */
#include "MessageContent.h"

#include <QRegularExpression>
#include <QUrl>

namespace murmela::timeline {

namespace {

using Kind = ContentSegment::Kind;

// Joins text to a preceding text segment and drops empty pieces, so lists built with it hold no
// two text segments in a row.
void appendText(QList<ContentSegment>& out, const QString& text) {
  if (text.isEmpty())
    return;
  if (!out.isEmpty() && out.last().kind == Kind::Text)
    out.last().text += text;
  else
    out.append({Kind::Text, text, {}, {}});
}

// Covers letters and digits of any script, so "é" before "@here" blocks the pill just as "e" does.
bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Group 1 is "&" for a role and empty for a user; group 2 is the id. Only the length of 36 and the
// characters are checked, not where the hyphens stand.
const QRegularExpression& mentionPattern() {
  static const QRegularExpression pattern(QStringLiteral("<@(&?)([0-9a-fA-F-]{36})>"));
  return pattern;
}

} // namespace

QList<ContentSegment> splitLinks(const QString& text) {
  static const QRegularExpression candidate(QStringLiteral("\\bhttps?://[^\\s<]+"),
                                            QRegularExpression::CaseInsensitiveOption);
  QList<ContentSegment> out;
  qsizetype at = 0;
  for (auto it = candidate.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    QString link = match.captured(0).trimmed();
    while (!link.isEmpty() && QStringLiteral(".,!?;:").contains(link.back()))
      link.chop(1);
    while (link.endsWith(QLatin1Char(')')) && link.count(QLatin1Char(')')) > link.count(QLatin1Char('(')))
      link.chop(1);
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (link.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
      continue; // the whole match stays text
    appendText(out, text.mid(at, match.capturedStart(0) - at));
    out.append({Kind::Link, link, {}, link});
    // Continues after the shortened link, not after the whole match, so the characters cut off
    // above appear in the next text piece.
    at = match.capturedStart(0) + link.size();
  }
  appendText(out, text.mid(at));
  return out;
}

QList<ContentSegment> splitBroadcasts(const QString& text) {
  static const QRegularExpression word(QStringLiteral("@(everyone|here)"),
                                       QRegularExpression::CaseInsensitiveOption);
  QList<ContentSegment> out;
  qsizetype at = 0;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    const qsizetype start = match.capturedStart(0);
    const qsizetype end = match.capturedEnd(0);
    // Leaves "a@here" and "@@here" as text; the check below does the same for "@hereby".
    if (start > 0 && (isWordChar(text[start - 1]) || text[start - 1] == QLatin1Char('@')))
      continue;
    if (end < text.size() && isWordChar(text[end]))
      continue;
    appendText(out, text.mid(at, start - at));
    out.append({Kind::Broadcast, match.captured(0), {}, {}});
    at = end;
  }
  appendText(out, text.mid(at));
  return out;
}

QList<ContentSegment> parseContent(const QString& content, bool mentions) {
  QList<ContentSegment> stage;
  if (mentions) {
    qsizetype at = 0;
    for (auto it = mentionPattern().globalMatch(content); it.hasNext();) {
      const auto match = it.next();
      appendText(stage, content.mid(at, match.capturedStart(0) - at));
      const bool role = !match.captured(1).isEmpty();
      stage.append({role ? Kind::RoleMention : Kind::UserMention, match.captured(2), match.captured(2), {}});
      at = match.capturedEnd(0);
    }
    appendText(stage, content.mid(at));
  } else {
    appendText(stage, content);
  }

  QList<ContentSegment> out;
  for (const ContentSegment& piece : std::as_const(stage)) {
    if (piece.kind != Kind::Text) {
      out.append(piece);
      continue;
    }
    for (const ContentSegment& linked : splitLinks(piece.text)) {
      if (linked.kind != Kind::Text) {
        out.append(linked);
        continue;
      }
      for (const ContentSegment& part : splitBroadcasts(linked.text)) {
        if (part.kind == Kind::Text)
          appendText(out, part.text);
        else
          out.append(part);
      }
    }
  }
  return out;
}

QString decodePlainText(const QString& content, const MentionLabeler& label, const QString& userFallback,
                        const QString& roleFallback) {
  QString out;
  qsizetype at = 0;
  for (auto it = mentionPattern().globalMatch(content); it.hasNext();) {
    const auto match = it.next();
    out += content.mid(at, match.capturedStart(0) - at);
    const bool role = !match.captured(1).isEmpty();
    // The labeler may be empty, and calling an empty std::function throws, so it is tested first.
    const auto found = label ? label(role ? Kind::RoleMention : Kind::UserMention, match.captured(2))
                             : std::optional<QString>();
    out += QLatin1Char('@') + found.value_or(role ? roleFallback : userFallback);
    at = match.capturedEnd(0);
  }
  out += content.mid(at);
  return out;
}

QString replyPreviewText(const QString& plain) {
  return plain.simplified().left(72);
}

QString formatFileSize(qint64 bytes) {
  if (bytes < 1024)
    return QString::number(bytes) + QStringLiteral(" B");
  // The unit is chosen before rounding: 1536 gives "1.5 KB", while 1048575 is still below the
  // limit and gives "1024.0 KB".
  if (bytes < 1048576)
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString displayHost(const QString& url) {
  // An address without a scheme, such as "example.org", parses as a path and gives an empty host.
  QString host = QUrl(url).host();
  if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    host = host.mid(4);
  return host;
}

} // namespace murmela::timeline
