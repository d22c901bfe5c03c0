#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace murmela::timeline {

// One piece of a message's text as it is shown.
struct ContentSegment {
  enum class Kind { Text, UserMention, RoleMention, Link, Broadcast };
  Kind kind = Kind::Text;
  QString text; // as shown; for a mention the bare id until labelled
  QString id;   // user or role id of a mention
  QString url;  // a link's address
  bool operator==(const ContentSegment&) const = default;
};

// The content in its three stages: mention tokens (when `mentions`), web links, then the broadcast
// words. Nothing else in the content has a syntax.
QList<ContentSegment> parseContent(const QString& content, bool mentions = true);

// The web links of a text piece, with the text between them.
QList<ContentSegment> splitLinks(const QString& text);
// "@everyone" / "@here" pills of a text piece.
QList<ContentSegment> splitBroadcasts(const QString& text);

// Label of a mention: the member's or role's label, or nothing when it is not loaded.
using MentionLabeler = std::function<std::optional<QString>(ContentSegment::Kind kind, const QString& id)>;

// Mention tokens replaced by "@" and their label (or the fallback); everything else unchanged.
QString decodePlainText(const QString& content, const MentionLabeler& label, const QString& userFallback,
                        const QString& roleFallback);
// A reply preview: plain text with whitespace runs collapsed, trimmed and cut to 72 characters.
QString replyPreviewText(const QString& plain);

// 1023 B, 1.5 KB, 1.0 MB.
QString formatFileSize(qint64 bytes);

// The host of a web address without a leading "www.".
QString displayHost(const QString& url);

} // namespace murmela::timeline
