#pragma once

#include "core/api/ApiCall.h"
#include "core/api/NotificationRecords.h"
#include "core/api/ServerRecords.h"
#include "core/api/SocialRecords.h"
#include "core/storage/VoiceResume.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace murmela {

class ClientContext;
struct QuickSwitcherEntry;

// What a click on one of the client's desktop notifications carries.
struct DesktopNotificationTarget {
  QString notificationId;
  std::optional<QString> friendshipId;
  std::optional<QString> serverId;
  std::optional<QString> channelId;
  std::optional<QString> messageId;
  std::optional<QString> conversationId;
  std::optional<QString> conversationMessageId;
};

// The workspace's navigation: which server, channel or conversation is shown, and the flows that move
// there (notifications, deep links, the quick switcher, direct messages, the voice room to resume).
class Navigation : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  // What the voice session offers the shell; an empty entry is skipped (no voice, nothing to end).
  struct VoiceHooks {
    std::function<void()> endScreenShareViewing;
    std::function<void(const QString& channelId)> joinVoiceChannel;
    std::function<void()> leaveVoiceChannel;
    std::function<void(const QString& roomId)> joinConversationVoice;
    std::function<void()> leaveConversationVoice;
    std::function<void(const QString& conversationId)> refreshConversationVoiceParticipants;
    // Rings the conversation's other members.
    std::function<ApiCall<NoContent>(const QString& conversationId)> pingConversationVoice;
    std::function<std::optional<VoiceResumeRecord>()> resumeRecord;
    // Reads the voice participants of these conversations into the voice state, in the background.
    std::function<void(const QList<ConversationSummary>& conversations)> loadConversationParticipants;
  };

  // No default constructor: QML would build its own instance instead of calling create().
  explicit Navigation(ClientContext* context);
  static Navigation* create(QQmlEngine* qml, QJSEngine* js);
  // The one navigation of a client layer, made on first use.
  static Navigation* of(ClientContext* context);

  VoiceHooks& voiceHooks() { return m_voice; }

  Q_INVOKABLE void openServer(const QString& serverId) { openServerAndRefresh(serverId); }
  // Ends when the server's structure has been read again.
  ApiCall<NoContent> openServerAndRefresh(const QString& serverId);
  Q_INVOKABLE void selectChannel(const QString& channelId);
  Q_INVOKABLE void leaveVoiceToText();
  Q_INVOKABLE void selectHome();
  // The direct conversation comes from the friend entry, else from the given id.
  void openDirectMessage(const QString& userId, const std::optional<QString>& directConversationId);
  // A user record as QML has it: userId (or id), directConversationId.
  Q_INVOKABLE void openDirectMessage(const QVariantMap& user);
  void selectConversationInHome(const QString& conversationId);
  void openNotificationTarget(const Notification& notification);
  Q_INVOKABLE void openNotificationTarget(const QString& notificationId);
  void openDesktopNotificationTarget(const DesktopNotificationTarget& target);
  Q_INVOKABLE void refreshServer(const QString& serverId);
  Q_INVOKABLE void loadMoreMembers();
  // Reopens the voice room of the resume record; ends false when there is none to reopen.
  ApiCall<bool> resumeVoiceSession(const QList<Server>& servers,
                                   const QList<ConversationSummary>& conversations);

  // The quick switcher changes the selection; a server whose structure is not loaded yet is loaded.
  void openQuickSwitcherEntry(const QuickSwitcherEntry& entry);
  // The deep-link path: a server just joined, or one the user already belonged to.
  void openJoinedServer(const Server& server);
  void openJoinedServerById(const QString& serverId);
  // A server record just read from the service: listed (or its entry updated), then opened.
  void openServerRecord(const Server& server);

  // The topic of the first text channel of the server that has one, else the default focus text.
  Q_INVOKABLE QString focusText(const QString& serverId) const;

  // A conversation's name as lists show it (its own, else the other members', else untitled).
  Q_INVOKABLE QString conversationTitle(const QString& conversationId) const;

private:
  // The notification's channel in its server, else the server's first text channel; queues the jump.
  void openNotificationChannel(const Notification& notification, const QString& serverId);
  void endScreenShareViewing();
  void openServerForDeepLink(const QString& serverId);
  void upsertServer(const Server& server);
  void clearJump();
  void joinServerGroup(const QString& serverId);

  ClientContext* m_context;
  VoiceHooks m_voice;
};

} // namespace murmela
