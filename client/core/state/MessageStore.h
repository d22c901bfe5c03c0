#pragma once

#include "KeyedListModel.h"
#include "core/api/MessageRecords.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

namespace murmela {

// A message to scroll to and highlight once its channel has loaded the context around it.
struct JumpTarget {
  QString serverId; // empty when not known
  QString channelId;
  QString messageId;
  QString source; // "notification" or "reply"
  bool operator==(const JumpTarget&) const = default;
};

// A user's new public profile as it reaches messages: each part only when it was given (a null avatar
// is given as a present, empty optional).
struct AuthorProfilePatch {
  std::optional<QString> authorDisplayName;
  std::optional<std::optional<QString>> authorAvatarUrl;
  std::optional<QString> authorUsername;
};

// What one channel holds, for a view: the messages (oldest first) and the paging state beside them.
class ChannelMessages : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(murmela::KeyedListModelBase* messages READ messagesModel CONSTANT)
  Q_PROPERTY(bool loaded READ isLoaded NOTIFY pagingChanged)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)
  Q_PROPERTY(QVariant oldestId READ oldestIdValue NOTIFY pagingChanged)
  Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
  Q_PROPERTY(QVariant replyTarget READ replyTargetValue NOTIFY replyTargetChanged)
public:
  explicit ChannelMessages(QObject* parent);

  KeyedListModelBase* messagesModel() const { return m_messages; }
  KeyedListModel<Message>* list() const { return m_messages; }
  // False until a page (or a live message) arrived for the channel.
  bool isLoaded() const { return m_loaded; }
  bool hasMore() const { return m_hasMore; }
  const std::optional<QString>& oldestId() const { return m_oldestId; }
  QVariant oldestIdValue() const { return m_oldestId ? QVariant(*m_oldestId) : QVariant(); }
  bool isLoading() const { return m_loading; }
  const std::optional<Message>& replyTarget() const { return m_replyTarget; }
  QVariant replyTargetValue() const;

Q_SIGNALS:
  void pagingChanged();
  void loadingChanged();
  void replyTargetChanged();

private:
  friend class MessageStore;
  KeyedListModel<Message>* m_messages;
  bool m_loaded = false;
  bool m_hasMore = false;
  std::optional<QString> m_oldestId;
  bool m_loading = false;
  std::optional<Message> m_replyTarget;
};

// The loaded messages of every text channel visited since the start, the reply being written in each, and
// the jump to a message with its highlight. Lists change by rows, so a live message is one inserted row.
// Every operation notifies only when it changed something.
class MessageStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariant pendingJumpTarget READ pendingJumpTargetValue NOTIFY pendingJumpTargetChanged)
  Q_PROPERTY(QString highlightedMessageId READ highlightedMessageId NOTIFY highlightedMessageIdChanged)
  Q_PROPERTY(bool jumpLoading READ jumpLoading NOTIFY jumpLoadingChanged)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit MessageStore(QObject* parent);
  static MessageStore* create(QQmlEngine* qml, QJSEngine* js);

  // The channel's state for a view; made (empty, not loaded) on first use.
  Q_INVOKABLE murmela::ChannelMessages* channel(const QString& channelId);
  bool hasMessages(const QString& channelId) const;
  QList<Message> messages(const QString& channelId) const;
  const Message* message(const QString& channelId, const QString& messageId) const;
  bool hasMore(const QString& channelId) const;
  std::optional<QString> oldestId(const QString& channelId) const;
  bool isLoading(const QString& channelId) const;
  std::optional<Message> replyTarget(const QString& channelId) const;
  const std::optional<JumpTarget>& pendingJumpTarget() const { return m_pendingJump; }
  QVariant pendingJumpTargetValue() const;
  QString highlightedMessageId() const { return m_highlightedMessageId; }
  bool jumpLoading() const { return m_jumpLoading; }

  // Replaces the channel's list and cursors: a first page, or the context around a jump target.
  void setMessages(const QString& channelId, const QList<Message>& messages, bool hasMore,
                   const std::optional<QString>& oldestId);
  // Puts an older page in front; messages already loaded are not taken twice.
  void prependMessages(const QString& channelId, const QList<Message>& messages, bool hasMore,
                       const std::optional<QString>& oldestId);
  // Appends to the message's channel unless that id is already listed.
  void appendMessage(const Message& message);
  // Replaces a listed message; one that is not listed is not added.
  void updateMessage(const Message& message);
  void setMessageReactions(const QString& channelId, const QString& messageId,
                           const QList<Reaction>& reactions);
  void deleteMessage(const QString& channelId, const QString& messageId);
  // The user's new profile in every message, quoted reply and reply target of theirs.
  void updateAuthorProfile(const QString& userId, const AuthorProfilePatch& patch);
  void setLoading(const QString& channelId, bool loading);
  void setReplyTarget(const QString& channelId, const Message& message);
  Q_INVOKABLE void clearReplyTarget(const QString& channelId);
  // Asking again for the jump that is already loading changes nothing.
  void queueJumpTarget(const JumpTarget& target);
  void clearPendingJumpTarget();
  Q_INVOKABLE void setHighlightedMessageId(const QString& messageId);
  Q_INVOKABLE void setJumpLoading(bool loading);
  void reset();

Q_SIGNALS:
  void messagesChanged(const QString& channelId);
  void pagingChanged(const QString& channelId);
  void loadingChanged(const QString& channelId);
  void replyTargetChanged(const QString& channelId);
  void pendingJumpTargetChanged();
  void highlightedMessageIdChanged();
  void jumpLoadingChanged();

private:
  ChannelMessages* find(const QString& channelId) const { return m_channels.value(channelId); }
  void setPaging(ChannelMessages* channel, const QString& channelId, bool hasMore,
                 const std::optional<QString>& oldestId);
  void setReply(const QString& channelId, const std::optional<Message>& target);

  QHash<QString, ChannelMessages*> m_channels;
  std::optional<JumpTarget> m_pendingJump;
  QString m_highlightedMessageId;
  bool m_jumpLoading = false;
};

} // namespace murmela
