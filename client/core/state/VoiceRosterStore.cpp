/*
 * Holds two separate sets of participant rosters, one keyed by channel id and one by conversation
 * id, with one list model per room for the views. Single events go through upsert and remove,
 * whole readings through the snapshot methods, and profile changes run over both sets. A room's
 * signal goes out when the underlying model or map reports a change, so repeated equal input need
 * not wake listeners. VoiceStore writes the joined room's live list through these same methods.
 */
#include "VoiceRosterStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"

namespace murmela {

namespace {

// Rows are keyed by userId, so one person has one row per room, and upsert, update and remove find
// the row by that key. A field missing from this role list is not visible to views.
KeyedListModel<VoiceParticipant>* newParticipantModel(QObject* parent) {
  auto* model =
      new KeyedListModel<VoiceParticipant>([](const VoiceParticipant& p) { return p.userId; }, parent);
  model->addRole("userId", &VoiceParticipant::userId)
      .addRole("displayName", &VoiceParticipant::displayName)
      .addRole("avatarUrl", &VoiceParticipant::avatarUrl)
      .addRole("isMuted", &VoiceParticipant::isMuted)
      .addRole("isSpeaking", &VoiceParticipant::isSpeaking)
      .addRole("isScreenSharing", &VoiceParticipant::isScreenSharing)
      .addRole("screenShareLabel", &VoiceParticipant::screenShareLabel);
  return model;
}

// Walks the ids, not the map: a listed room without an entry gets the empty list that value()
// returns. With ids a and b and a roster for a only, a takes its list and b is emptied. The
// callback runs right after each room is set, so a listener hearing about a may still read the old
// roster of b.
void setSnapshot(KeyedModelMap<VoiceParticipant>& map, const QStringList& ids,
                 const QHash<QString, QList<VoiceParticipant>>& rosters,
                 const std::function<void(const QString&)>& changed) {
  for (const QString& id : ids)
    if (map.set(id, rosters.value(id)))
      changed(id);
}

} // namespace

VoiceParticipant VoiceParticipant::reported(const QString& userId, const QString& displayName,
                                            const std::optional<QString>& avatarUrl) {
  VoiceParticipant p;
  p.userId = userId;
  p.displayName = displayName.isEmpty() ? userId : displayName;
  p.avatarUrl = avatarUrl;
  return p;
}

VoiceRosterStore::VoiceRosterStore(QObject* parent) :
    QObject(parent), m_channels(this, newParticipantModel), m_conversations(this, newParticipantModel) {}

VoiceRosterStore* VoiceRosterStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->voiceRosters());
}

KeyedListModelBase* VoiceRosterStore::channelModel(const QString& channelId) {
  return m_channels.model(channelId);
}

KeyedListModelBase* VoiceRosterStore::conversationModel(const QString& conversationId) {
  return m_conversations.model(conversationId);
}

void VoiceRosterStore::upsertChannelParticipant(const QString& channelId,
                                                const VoiceParticipant& participant) {
  bool created = false;
  // The upsert has to stand left of the ||: ensure() reports through created, and a short-circuit
  // must not skip the write. A room that was just created is announced in any case.
  if (m_channels.ensure(channelId, &created)->upsert(participant) || created)
    Q_EMIT channelRosterChanged(channelId);
}

void VoiceRosterStore::removeChannelParticipant(const QString& channelId, const QString& userId) {
  // A removal for a room without a loaded roster creates nothing and sends no signal.
  if (auto* roster = m_channels.loaded(channelId); roster && roster->remove(userId))
    Q_EMIT channelRosterChanged(channelId);
}

void VoiceRosterStore::upsertConversationParticipant(const QString& conversationId,
                                                     const VoiceParticipant& participant) {
  bool created = false;
  if (m_conversations.ensure(conversationId, &created)->upsert(participant) || created)
    Q_EMIT conversationRosterChanged(conversationId);
}

void VoiceRosterStore::removeConversationParticipant(const QString& conversationId, const QString& userId) {
  if (auto* roster = m_conversations.loaded(conversationId); roster && roster->remove(userId))
    Q_EMIT conversationRosterChanged(conversationId);
}

void VoiceRosterStore::setChannelParticipantsSnapshot(
    const QStringList& channelIds, const QHash<QString, QList<VoiceParticipant>>& rosters) {
  setSnapshot(m_channels, channelIds, rosters,
              [this](const QString& id) { Q_EMIT channelRosterChanged(id); });
}

void VoiceRosterStore::setConversationParticipantsSnapshot(
    const QStringList& conversationIds, const QHash<QString, QList<VoiceParticipant>>& rosters) {
  setSnapshot(m_conversations, conversationIds, rosters,
              [this](const QString& id) { Q_EMIT conversationRosterChanged(id); });
}

void VoiceRosterStore::updateUserProfile(const QString& userId, const QString& displayName,
                                         const std::optional<QString>& avatarUrl) {
  // Touches name and picture only, so mute, speaking and sharing flags survive a profile change.
  // Rooms where update() reports no change stay silent.
  const auto change = [&](VoiceParticipant& p) {
    p.displayName = displayName;
    p.avatarUrl = avatarUrl;
  };
  m_channels.forEach([&](const QString& id, KeyedListModel<VoiceParticipant>* roster) {
    if (roster->update(userId, change))
      Q_EMIT channelRosterChanged(id);
  });
  m_conversations.forEach([&](const QString& id, KeyedListModel<VoiceParticipant>* roster) {
    if (roster->update(userId, change))
      Q_EMIT conversationRosterChanged(id);
  });
}

void VoiceRosterStore::reset() {
  // clear() runs once, before the loop, so listeners find the channel rosters already cleared. The
  // conversation rosters are cleared only after the channel signals went out.
  for (const QString& id : m_channels.clear())
    Q_EMIT channelRosterChanged(id);
  for (const QString& id : m_conversations.clear())
    Q_EMIT conversationRosterChanged(id);
}

} // namespace murmela
