#pragma once

#include "core/ContextBound.h"
#include "core/api/ApiCall.h"
#include "core/api/MessageRecords.h"
#include "core/api/ServerRecords.h"

#include <QSet>
#include <QVariantList>

#include <optional>

namespace murmela::reactions {

// The reactions under one message: the pills, the picker with its custom emoji, and the details dialog.
// Scope "channel" (channelId, serverId) or "conversation" (conversationId). Reaction requests run one per
// emoji at a time; their answer (or the list worked out here when the service sends none) goes to the
// store of the scope, which feeds `reactions` back through the row.
class ReactionTrayViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY targetChanged)
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY targetChanged)
  Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY targetChanged)
  Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY targetChanged)
  Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY targetChanged)
  Q_PROPERTY(QVariantList reactions READ reactionsValue WRITE setReactions NOTIFY reactionsChanged)
  // Channel rows open the picker from their hover action; conversations show the add button always.
  Q_PROPERTY(bool showAddWhenEmpty READ showAddWhenEmpty WRITE setShowAddWhenEmpty NOTIFY reactionsChanged)
  // One entry per reaction with a count: key, kind, emoji, imageUrl, name, count, mine, busy, label,
  // detailsLabel.
  Q_PROPERTY(QVariantList pills READ pills NOTIFY pillsChanged)
  Q_PROPERTY(bool canReact READ canReact NOTIFY rightsChanged)
  Q_PROPERTY(bool canManageReactions READ canManageReactions NOTIFY rightsChanged)
  Q_PROPERTY(bool addVisible READ addVisible NOTIFY pillsChanged)
  Q_PROPERTY(QStringList quickEmoji READ quickEmojiList CONSTANT)

  Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY pickerChanged)
  // "server", "global" or "none".
  Q_PROPERTY(QString customSource READ customSource NOTIFY targetChanged)
  // id, name, imageUrl, isExternal, sourceServerName, toolTip.
  Q_PROPERTY(QVariantList customEmoji READ customEmoji NOTIFY pickerChanged)
  Q_PROPERTY(bool customLoading READ customLoading NOTIFY pickerChanged)

  Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY detailsChanged)
  // The selected reaction as a pill entry; empty when none.
  Q_PROPERTY(QVariantMap selectedReaction READ selectedReaction NOTIFY detailsChanged)
  // One row per user of every entry: key, userId, displayName, username, avatarUrl, initial,
  // isCurrentUser, removable.
  Q_PROPERTY(QVariantList detailUsers READ detailUsers NOTIFY detailsChanged)
  Q_PROPERTY(bool detailsLoading READ detailsLoading NOTIFY detailsChanged)
  Q_PROPERTY(QString detailsError READ detailsError NOTIFY detailsChanged)
  Q_PROPERTY(bool clearAllVisible READ clearAllVisible NOTIFY detailsChanged)
public:
  explicit ReactionTrayViewModel(QObject* parent = nullptr);

  QString scope() const { return m_scope; }
  void setScope(const QString& scope);
  QString serverId() const { return m_serverId; }
  void setServerId(const QString& id);
  QString channelId() const { return m_channelId; }
  void setChannelId(const QString& id);
  QString conversationId() const { return m_conversationId; }
  void setConversationId(const QString& id);
  QString messageId() const { return m_messageId; }
  void setMessageId(const QString& id);
  QVariantList reactionsValue() const { return m_reactionsValue; }
  void setReactions(const QVariantList& reactions);
  bool showAddWhenEmpty() const { return m_showAddWhenEmpty; }
  void setShowAddWhenEmpty(bool show);

  QVariantList pills() const;
  bool canReact() const;
  bool canManageReactions() const;
  bool addVisible() const;
  QStringList quickEmojiList() const;

  bool pickerOpen() const { return m_pickerOpen; }
  QString customSource() const;
  QVariantList customEmoji() const;
  bool customLoading() const { return m_customLoading; }

  bool detailsOpen() const { return m_detailsOpen; }
  QVariantMap selectedReaction() const;
  QVariantList detailUsers() const;
  bool detailsLoading() const { return m_detailsLoading; }
  QString detailsError() const { return m_detailsError; }
  bool clearAllVisible() const { return m_detailsOpen && canManageReactions(); }

  // The reactions the tray works from: the store's, else the ones handed in.
  QList<Reaction> currentReactions() const;
  bool isBusy(const QString& key) const { return m_busy.contains(key); }

  // The user's own reaction on or off. Ignored (a failed call) without id and emoji, or while a request
  // for that emoji runs.
  ApiCall<ReactionsUpdate> toggle(const ReactionEmoji& request, bool remove,
                                  const std::optional<CustomEmojiRef>& picked = std::nullopt);
  Q_INVOKABLE void togglePill(const QString& key);
  // A pick removes the user's reaction when they already reacted with it, else adds it; the picker closes.
  Q_INVOKABLE void pickUnicode(const QString& emoji);
  Q_INVOKABLE void pickCustom(const QString& emojiId);

  Q_INVOKABLE void openPicker();
  Q_INVOKABLE void closePicker();
  Q_INVOKABLE void togglePicker();

  Q_INVOKABLE void openDetails(const QString& key);
  Q_INVOKABLE void closeDetails();
  ApiCall<QList<ReactionDetail>> loadDetails();
  ApiCall<ReactionsUpdate> removeOwnFromDetails();
  ApiCall<ReactionsUpdate> removeUser(const QString& userId);
  ApiCall<NoContent> clearAll();
  Q_INVOKABLE void removeOwn() { removeOwnFromDetails(); }
  Q_INVOKABLE void removeUserReaction(const QString& userId) { removeUser(userId); }
  Q_INVOKABLE void clearAllReactions() { clearAll(); }

Q_SIGNALS:
  void targetChanged();
  void reactionsChanged();
  void pillsChanged();
  void rightsChanged();
  void pickerChanged();
  void detailsChanged();

private:
  void contextAttached() override;
  bool channelScope() const { return m_scope != QLatin1String("conversation"); }
  QString currentUserId() const;
  QString translate(const QString& key) const;
  const Message* stored(bool channel, const QString& scopeId, const QString& messageId) const;
  void retarget();
  void loadCustomEmoji();
  std::optional<Reaction> findReaction(const QString& key) const;
  void resetDetails();

  QString m_scope = QStringLiteral("channel");
  QString m_serverId;
  QString m_channelId;
  QString m_conversationId;
  QString m_messageId;
  QVariantList m_reactionsValue;
  QList<Reaction> m_reactions;
  bool m_showAddWhenEmpty = false;
  QSet<QString> m_busy;
  quint64 m_target = 0; // raised whenever the message changes: late answers keep away from the new one

  bool m_pickerOpen = false;
  QString m_customKey; // the source the custom list belongs to
  QList<Emoji> m_custom;
  bool m_customLoaded = false;
  bool m_customLoading = false;
  quint64 m_customGeneration = 0;

  bool m_detailsOpen = false;
  std::optional<Reaction> m_selected;
  QList<ReactionDetail> m_details;
  bool m_detailsLoading = false;
  QString m_detailsError;
  quint64 m_detailsGeneration = 0;
};

} // namespace murmela::reactions
