/*
 * Tracks the joined voice room, its live participants and the user's own voice flags. The room is
 * a scope plus one id, and the scope decides which roster list in VoiceRosterStore receives the
 * live participants. The room therefore has to be set before participants are written, or they
 * land in the previous room's list or in none. Flags and room share the changed() signal, while
 * the live list has participantsChanged(). Leaving a room clears the state here but not the
 * rosters, which go only with resetAll().
 */
#include "VoiceStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"

#include <algorithm>

namespace murmela {

namespace {

const QString kChannel = QStringLiteral("channel");
const QString kConversation = QStringLiteral("conversation");

// Returns -1 when the user is not in the list; callers test for that before indexing.
qsizetype indexOf(const QList<VoiceParticipant>& list, const QString& userId) {
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const VoiceParticipant& p) { return p.userId == userId; });
  return it == list.end() ? -1 : it - list.begin();
}

} // namespace

VoiceStore::VoiceStore(VoiceRosterStore* rosters, QObject* parent) : QObject(parent), m_rosters(rosters) {}

VoiceStore* VoiceStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->voice());
}

// Shared by the simple setters: an equal value returns early, so changed() means that something
// really differs.
template <typename T> void VoiceStore::assign(T& field, const T& value) {
  if (field == value)
    return;
  field = value;
  Q_EMIT changed();
}

std::optional<VoiceParticipant> VoiceStore::participant(const QString& userId) const {
  const qsizetype i = indexOf(m_participants, userId);
  return i < 0 ? std::nullopt : std::optional(m_participants.at(i));
}

bool VoiceStore::isInRoom(const QString& scope, const QString& roomId) const {
  // With no room joined the stored ids are empty too, so an empty roomId would otherwise compare
  // equal and count as joined.
  if (roomId.isEmpty() || scope != m_activeScope)
    return false;
  return (scope == kChannel ? m_activeChannelId : m_activeConversationId) == roomId;
}

void VoiceStore::setActiveChannel(const QString& channelId) {
  // Compared before the writes below, which would hide the difference. Going from conversation c1
  // to channel v1 signals once; setting v1 again finds id, conversation and scope unchanged and
  // stays silent. An empty id means no room, so the scope becomes empty as well. At most one of
  // the two ids is ever set. The participants are not touched here.
  const bool changes = m_activeChannelId != channelId || !m_activeConversationId.isEmpty() ||
                       m_activeScope != (channelId.isEmpty() ? QString() : kChannel);
  m_activeScope = channelId.isEmpty() ? QString() : kChannel;
  m_activeChannelId = channelId;
  m_activeConversationId.clear();
  if (changes)
    Q_EMIT changed();
}

void VoiceStore::setActiveConversation(const QString& conversationId) {
  const bool changes = m_activeConversationId != conversationId || !m_activeChannelId.isEmpty() ||
                       m_activeScope != (conversationId.isEmpty() ? QString() : kConversation);
  m_activeScope = conversationId.isEmpty() ? QString() : kConversation;
  m_activeConversationId = conversationId;
  m_activeChannelId.clear();
  if (changes)
    Q_EMIT changed();
}

// Replaces the joined room's whole roster through a one-room snapshot, so people missing from the
// live list disappear there too and other rooms stay. Without a joined room it does nothing.
void VoiceStore::writeJoinedRoster() {
  if (m_activeScope == kChannel)
    m_rosters->setChannelParticipantsSnapshot({m_activeChannelId}, {{m_activeChannelId, m_participants}});
  else if (m_activeScope == kConversation)
    m_rosters->setConversationParticipantsSnapshot({m_activeConversationId},
                                                   {{m_activeConversationId, m_participants}});
}

void VoiceStore::upsertJoined(const VoiceParticipant& participant) {
  if (m_activeScope == kChannel)
    m_rosters->upsertChannelParticipant(m_activeChannelId, participant);
  else if (m_activeScope == kConversation)
    m_rosters->upsertConversationParticipant(m_activeConversationId, participant);
}

void VoiceStore::setParticipants(const QList<VoiceParticipant>& participants) {
  m_participants = participants;
  writeJoinedRoster();
  Q_EMIT participantsChanged();
}

void VoiceStore::addParticipant(const VoiceParticipant& participant) {
  const qsizetype i = indexOf(m_participants, participant.userId);
  if (i >= 0)
    m_participants.removeAt(i);
  m_participants.append(participant);
  // An upsert alone would replace the row in place. Removing it first moves the user to the end,
  // as in the live list: adding a again to a, b, c gives b, c, a in both.
  if (m_activeScope == kChannel)
    m_rosters->removeChannelParticipant(m_activeChannelId, participant.userId);
  else if (m_activeScope == kConversation)
    m_rosters->removeConversationParticipant(m_activeConversationId, participant.userId);
  upsertJoined(participant);
  Q_EMIT participantsChanged();
}

void VoiceStore::removeParticipant(const QString& userId) {
  const qsizetype i = indexOf(m_participants, userId);
  if (i >= 0)
    m_participants.removeAt(i);
  // The roster is cleaned even when the live list does not hold the user, since the roster can
  // also be filled from elsewhere. participantsChanged() still depends on the live list alone.
  if (m_activeScope == kChannel)
    m_rosters->removeChannelParticipant(m_activeChannelId, userId);
  else if (m_activeScope == kConversation)
    m_rosters->removeConversationParticipant(m_activeConversationId, userId);
  if (i >= 0)
    Q_EMIT participantsChanged();
}

void VoiceStore::updateParticipant(const QString& userId, const Patch& patch) {
  const qsizetype i = indexOf(m_participants, userId);
  if (i < 0)
    return;
  // Works on a copy so that the result can be compared with the stored entry. Unset patch fields
  // keep their value: Patch::speaking(true) on a muted user leaves isMuted true. A patch that
  // changes nothing ends here, without a roster write or signal.
  VoiceParticipant updated = m_participants.at(i);
  if (patch.isMuted)
    updated.isMuted = *patch.isMuted;
  if (patch.isSpeaking)
    updated.isSpeaking = *patch.isSpeaking;
  if (updated == m_participants.at(i))
    return;
  m_participants[i] = updated;
  // With no room joined this looks up an empty conversation id, but then neither helper below
  // writes anything.
  const QList<VoiceParticipant> joined = m_activeScope == kChannel
                                             ? m_rosters->channelParticipants(m_activeChannelId)
                                             : m_rosters->conversationParticipants(m_activeConversationId);
  // A joined room whose list was never written takes the whole live roster.
  if (indexOf(joined, userId) < 0)
    writeJoinedRoster();
  else
    upsertJoined(updated);
  Q_EMIT participantsChanged();
}

// Changes the live list only. The rosters, the joined room's included, take the new name through
// VoiceRosterStore::updateUserProfile.
void VoiceStore::updateUserProfile(const QString& userId, const QString& displayName,
                                   const std::optional<QString>& avatarUrl) {
  const qsizetype i = indexOf(m_participants, userId);
  if (i < 0)
    return;
  m_participants[i].displayName = displayName;
  m_participants[i].avatarUrl = avatarUrl;
  Q_EMIT participantsChanged();
}

void VoiceStore::setMuted(bool muted) {
  assign(m_isMuted, muted);
}
void VoiceStore::setManualMutePreference(bool muted) {
  assign(m_manualMutePreference, muted);
}
void VoiceStore::setPushToTalkPressed(bool pressed) {
  assign(m_pushToTalkPressed, pressed);
}
void VoiceStore::setDeafened(bool deafened) {
  assign(m_isDeafened, deafened);
}
void VoiceStore::setConnecting(bool connecting) {
  assign(m_connecting, connecting);
}
void VoiceStore::setConnectionQuality(const QString& quality) {
  assign(m_connectionQuality, quality);
}

void VoiceStore::setSessionPublishCapabilities(bool canPublishMicrophone, bool canShareScreen) {
  // Both flags are compared and stored together, so a change of both sends one signal and no
  // listener sees half of it.
  if (m_canPublishMicrophone == canPublishMicrophone && m_canShareScreen == canShareScreen)
    return;
  m_canPublishMicrophone = canPublishMicrophone;
  m_canShareScreen = canShareScreen;
  Q_EMIT changed();
}

void VoiceStore::resetConnection() {
  m_activeScope.clear();
  m_activeChannelId.clear();
  m_activeConversationId.clear();
  m_isMuted = m_canPublishMicrophone = m_canShareScreen = false;
  m_manualMutePreference = m_pushToTalkPressed = m_isDeafened = m_connecting = false;
  m_connectionQuality = QStringLiteral("unknown");
  // Read before the list is cleared. Both signals wait until every field is reset, so a listener
  // never meets a half-reset room; changed() goes out even if nothing differed.
  const bool hadParticipants = !m_participants.isEmpty();
  m_participants.clear();
  Q_EMIT changed();
  if (hadParticipants)
    Q_EMIT participantsChanged();
}

void VoiceStore::resetAll() {
  resetConnection();
  m_rosters->reset();
}

} // namespace murmela
