/*
 * Presents one voice channel, chosen through serverId and channelId, which need not be the one the
 * user is in. The counts come from the voice store and apply only while the chosen channel is the
 * active one, whereas the roster model is looked up by channel id whether joined or not. Changes
 * in the stores or in the chosen ids go through bump, which raises the revision and emits changed.
 * Cards are built on request from the flags the caller passes in, together with the mute list and
 * member data.
 */
#include "VoiceRoomViewModel.h"

#include "ParticipantCardState.h"
#include "core/ClientContext.h"
#include "core/content/AvatarColor.h"
#include "core/session/AuthStore.h"
#include "core/settings/SettingsStore.h"
#include "core/state/KeyedListModel.h"
#include "core/state/ServerStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/VoiceStore.h"
#include "voice/session/VoiceService.h"

namespace murmela::voice {

VoiceRoomViewModel::VoiceRoomViewModel(QObject* parent) : ContextBound(parent) {}

void VoiceRoomViewModel::contextAttached() {
  ClientContext* c = context();
  connect(c->voice(), &VoiceStore::changed, this, &VoiceRoomViewModel::bump);
  connect(c->voice(), &VoiceStore::participantsChanged, this, &VoiceRoomViewModel::bump);
  connect(c->settings(), &SettingsStore::localMutedUsersByServerChanged, this, &VoiceRoomViewModel::bump);
  // The participants property is notified by channelChanged, so this replaces the null it returned
  // before the context was bound.
  Q_EMIT channelChanged();
  bump();
}

// card is a method with arguments and has no notify signal of its own; a binding that also reads
// revision is evaluated again when this runs. The number is raised before the signal so that
// readers see the new value.
void VoiceRoomViewModel::bump() {
  ++m_revision;
  Q_EMIT changed();
}

void VoiceRoomViewModel::setServerId(const QString& id) {
  // Setting the same id again emits nothing, which spares the bindings a needless refresh.
  if (id == m_serverId)
    return;
  m_serverId = id;
  Q_EMIT channelChanged();
  bump();
}

void VoiceRoomViewModel::setChannelId(const QString& id) {
  if (id == m_channelId)
    return;
  m_channelId = id;
  Q_EMIT channelChanged();
  bump();
}

bool VoiceRoomViewModel::joined() const {
  // Without the empty test, an unset channel would equal the empty active channel and count as
  // joined.
  return context() && !m_channelId.isEmpty() && context()->voice()->activeChannelId() == m_channelId;
}

int VoiceRoomViewModel::speakingCount() const {
  // The store's participants belong to the active session, so they say nothing about a channel
  // that is merely being viewed.
  if (!joined())
    return 0;
  int count = 0;
  for (const VoiceParticipant& p : context()->voice()->participants())
    count += p.isSpeaking && !p.isMuted ? 1 : 0;
  return count;
}

int VoiceRoomViewModel::participantCount() const {
  return joined() ? context()->voice()->participantCount() : 0;
}

KeyedListModelBase* VoiceRoomViewModel::participants() const {
  if (!context() || m_channelId.isEmpty())
    return nullptr;
  return context()->voiceRosters()->channelModel(m_channelId);
}

QVariantMap VoiceRoomViewModel::card(const QString& userId, const QVariant& avatarUrl, bool isMuted,
                                     bool isSpeaking) const {
  const ClientContext* c = context();
  // With no signed-in user the comparison is against an empty id, so a real participant is not
  // taken for the user.
  const bool isSelf = c && c->authStore()->currentUserId().value_or(QString()) == userId;
  // Local mutes are kept per server, hence the lookup by both ids.
  const bool listed = c && c->settings()->isMemberLocallyMuted(m_serverId, userId);
  QVariantMap out = participantCardState(isSelf, listed, isMuted, isSpeaking).toMap();
  // The participant's picture, else the member's, else (own card) the user's.
  QString avatar = avatarUrl.toString();
  // The member list is walked only when the caller gave no picture. A member without one leaves
  // avatar empty, so the next fallback still applies.
  if (avatar.isEmpty() && c) {
    for (const Member& member : c->servers()->members(m_serverId)) {
      if (member.userId == userId) {
        avatar = member.avatarUrl.value_or(QString());
        break;
      }
    }
  }
  // isSelf is true only when c is set, so c needs no test of its own here.
  if (avatar.isEmpty() && isSelf && c->authStore()->user())
    avatar = c->authStore()->user()->avatarUrl.value_or(QString());
  out.insert(QStringLiteral("avatar"), avatar);
  out.insert(QStringLiteral("color"), avatarColor(userId));
  return out;
}

void VoiceRoomViewModel::join() {
  // Does nothing without a context or a voice service.
  if (VoiceService* service = context() ? VoiceService::of(context()) : nullptr)
    service->joinVoiceChannel(m_channelId);
}

void VoiceRoomViewModel::leave() {
  if (VoiceService* service = context() ? VoiceService::of(context()) : nullptr)
    service->leaveActiveVoiceSession(true);
}

} // namespace murmela::voice
