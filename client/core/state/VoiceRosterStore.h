#pragma once

#include "KeyedModelMap.h"

#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace murmela {

// One person in a voice room.
struct VoiceParticipant {
  QString userId;
  QString displayName;
  std::optional<QString> avatarUrl;
  bool isMuted = false;
  bool isSpeaking = false;
  bool isScreenSharing = false;
  std::optional<QString> screenShareLabel;
  bool operator==(const VoiceParticipant&) const = default;

  // Someone the service reports in a room: not muted, not speaking, not sharing; the id stands in for a
  // missing name.
  static VoiceParticipant reported(const QString& userId, const QString& displayName,
                                   const std::optional<QString>& avatarUrl);
};

// Who sits in which server voice channel and conversation call, as the hub's voice events and the server
// structure reads report it. The voice session builds its own room state on top of these rosters.
class VoiceRosterStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit VoiceRosterStore(QObject* parent);
  static VoiceRosterStore* create(QQmlEngine* qml, QJSEngine* js);

  QList<VoiceParticipant> channelParticipants(const QString& channelId) const {
    return m_channels.items(channelId);
  }
  QList<VoiceParticipant> conversationParticipants(const QString& conversationId) const {
    return m_conversations.items(conversationId);
  }
  // The rosters for views; rows change one by one.
  Q_INVOKABLE murmela::KeyedListModelBase* channelModel(const QString& channelId);
  Q_INVOKABLE murmela::KeyedListModelBase* conversationModel(const QString& conversationId);

  // Replace-or-append, and remove, in one roster.
  void upsertChannelParticipant(const QString& channelId, const VoiceParticipant& participant);
  void removeChannelParticipant(const QString& channelId, const QString& userId);
  void upsertConversationParticipant(const QString& conversationId, const VoiceParticipant& participant);
  void removeConversationParticipant(const QString& conversationId, const QString& userId);
  // Every listed room takes the roster the map holds for it, or an empty one; other rooms stay.
  void setChannelParticipantsSnapshot(const QStringList& channelIds,
                                      const QHash<QString, QList<VoiceParticipant>>& rosters);
  void setConversationParticipantsSnapshot(const QStringList& conversationIds,
                                           const QHash<QString, QList<VoiceParticipant>>& rosters);
  // The user's name and picture in every roster.
  void updateUserProfile(const QString& userId, const QString& displayName,
                         const std::optional<QString>& avatarUrl);
  void reset();

Q_SIGNALS:
  void channelRosterChanged(const QString& channelId);
  void conversationRosterChanged(const QString& conversationId);

private:
  KeyedModelMap<VoiceParticipant> m_channels;
  KeyedModelMap<VoiceParticipant> m_conversations;
};

} // namespace murmela
