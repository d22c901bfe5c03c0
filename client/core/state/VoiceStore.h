#pragma once

#include "VoiceRosterStore.h"

#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace murmela {

// The room the user is in and the user's own voice flags. The live roster of the joined room is also
// written into VoiceRosterStore's list of that room, so every view of the rosters shows live flags.
class VoiceStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString activeScope READ activeScope NOTIFY changed)
  Q_PROPERTY(QString activeChannelId READ activeChannelId NOTIFY changed)
  Q_PROPERTY(QString activeConversationId READ activeConversationId NOTIFY changed)
  Q_PROPERTY(bool isMuted READ isMuted NOTIFY changed)
  Q_PROPERTY(bool canPublishMicrophone READ canPublishMicrophone NOTIFY changed)
  Q_PROPERTY(bool canShareScreen READ canShareScreen NOTIFY changed)
  Q_PROPERTY(bool manualMutePreference READ manualMutePreference NOTIFY changed)
  Q_PROPERTY(bool pushToTalkPressed READ pushToTalkPressed NOTIFY changed)
  Q_PROPERTY(bool isDeafened READ isDeafened NOTIFY changed)
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  Q_PROPERTY(QString connectionQuality READ connectionQuality NOTIFY changed)
  Q_PROPERTY(int participantCount READ participantCount NOTIFY participantsChanged)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  VoiceStore(VoiceRosterStore* rosters, QObject* parent);
  static VoiceStore* create(QQmlEngine* qml, QJSEngine* js);

  // "channel", "conversation", or empty when no room is joined.
  QString activeScope() const { return m_activeScope; }
  QString activeChannelId() const { return m_activeChannelId; }
  QString activeConversationId() const { return m_activeConversationId; }
  QList<VoiceParticipant> participants() const { return m_participants; }
  std::optional<VoiceParticipant> participant(const QString& userId) const;
  int participantCount() const { return int(m_participants.size()); }
  bool isMuted() const { return m_isMuted; }
  bool canPublishMicrophone() const { return m_canPublishMicrophone; }
  bool canShareScreen() const { return m_canShareScreen; }
  bool manualMutePreference() const { return m_manualMutePreference; }
  bool pushToTalkPressed() const { return m_pushToTalkPressed; }
  bool isDeafened() const { return m_isDeafened; }
  bool connecting() const { return m_connecting; }
  // "excellent", "good", "poor", "lost" or "unknown".
  QString connectionQuality() const { return m_connectionQuality; }
  bool isInRoom(const QString& scope, const QString& roomId) const;

  void setActiveChannel(const QString& channelId);
  void setActiveConversation(const QString& conversationId);
  // The live roster; the joined room's list in the rosters takes the same.
  void setParticipants(const QList<VoiceParticipant>& participants);
  // Replaces the user's entry (moved to the end) or appends it.
  void addParticipant(const VoiceParticipant& participant);
  void removeParticipant(const QString& userId);
  struct Patch {
    std::optional<bool> isMuted;
    std::optional<bool> isSpeaking;
    static Patch speaking(bool value) { return {std::nullopt, value}; }
  };
  void updateParticipant(const QString& userId, const Patch& patch);
  void updateUserProfile(const QString& userId, const QString& displayName,
                         const std::optional<QString>& avatarUrl);
  void setMuted(bool muted);
  void setManualMutePreference(bool muted);
  void setPushToTalkPressed(bool pressed);
  void setDeafened(bool deafened);
  void setConnecting(bool connecting);
  void setConnectionQuality(const QString& quality);
  void setSessionPublishCapabilities(bool canPublishMicrophone, bool canShareScreen);
  // Everything of the joined room back to its start; the rosters of all rooms stay.
  void resetConnection();
  // Sign-out: the rosters go too.
  void resetAll();

Q_SIGNALS:
  void changed();
  void participantsChanged();

private:
  template <typename T> void assign(T& field, const T& value);
  void writeJoinedRoster();
  void upsertJoined(const VoiceParticipant& participant);

  VoiceRosterStore* m_rosters;
  QString m_activeScope;
  QString m_activeChannelId;
  QString m_activeConversationId;
  QList<VoiceParticipant> m_participants;
  bool m_isMuted = false;
  bool m_canPublishMicrophone = false;
  bool m_canShareScreen = false;
  bool m_manualMutePreference = false;
  bool m_pushToTalkPressed = false;
  bool m_isDeafened = false;
  bool m_connecting = false;
  QString m_connectionQuality = QStringLiteral("unknown");
};

} // namespace murmela
