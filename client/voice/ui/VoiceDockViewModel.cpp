/*
 * Feeds the dock by reading the client's stores afresh on each property read and keeping no copy
 * of their state. Store signals are all forwarded to one changed signal, which makes every bound
 * property read again. The badges and the room label are worked out by hubLinkBadge,
 * voiceLinkBadge and voiceLocation; this class only gathers their inputs. User actions go the
 * other way, to the presence, voice and auth services. Until a context is bound, the store-backed
 * getters return empty or false and the actions do nothing.
 */
#include "VoiceDockViewModel.h"

#include "LinkBadges.h"
#include "VoiceLocation.h"
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/session/PresenceService.h"
#include "core/state/ConversationStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/KeyedListModel.h"
#include "core/state/ServerStore.h"
#include "core/state/VoiceStore.h"
#include "voice/session/VoiceService.h"

namespace murmela::voice {

VoiceDockViewModel::VoiceDockViewModel(QObject* parent) : ContextBound(parent) {}

// Subscribes to each source the getters read. A getter that starts to use another store needs that
// store's signal connected here, or its bindings keep showing the old value.
void VoiceDockViewModel::contextAttached() {
  ClientContext* c = context();
  connect(c->hubStatus(), &HubStatusStore::statusChanged, this, &VoiceDockViewModel::changed);
  connect(c->hubStatus(), &HubStatusStore::latencyChanged, this, &VoiceDockViewModel::changed);
  connect(c->voice(), &VoiceStore::changed, this, &VoiceDockViewModel::changed);
  connect(c->servers(), &ServerStore::serversChanged, this, &VoiceDockViewModel::changed);
  connect(c->servers(), &ServerStore::channelsChanged, this, &VoiceDockViewModel::changed);
  // The label of a joined call comes from its conversation summary, so changes to the summaries
  // must refresh location too.
  KeyedListModelBase* conversations = c->conversations()->summariesModel();
  connect(conversations, &QAbstractItemModel::dataChanged, this, &VoiceDockViewModel::changed);
  connect(conversations, &QAbstractItemModel::modelReset, this, &VoiceDockViewModel::changed);
  connect(conversations, &QAbstractItemModel::rowsInserted, this, &VoiceDockViewModel::changed);
  // Bindings evaluated before the context was there hold empty values; this makes them read again.
  Q_EMIT changed();
}

QVariantMap VoiceDockViewModel::hubBadge() const {
  if (!context())
    return {};
  const HubStatusStore* hub = context()->hubStatus();
  return hubLinkBadge(hub->status(), hub->latencyMs()).toMap();
}

QVariantMap VoiceDockViewModel::voiceBadge() const {
  if (!context())
    return {};
  const VoiceStore* voice = context()->voice();
  return voiceLinkBadge(voice->activeScope(), voice->activeChannelId(), voice->activeConversationId(),
                        voice->connecting(), voice->connectionQuality())
      .toMap();
}

// Collects both the channel and the conversation inputs whatever the scope; voiceLocation picks
// the ones that apply.
QString VoiceDockViewModel::location() const {
  if (!context())
    return {};
  const VoiceStore* voice = context()->voice();
  const ServerStore* servers = context()->servers();
  VoiceLocationInput input;
  input.scope = voice->activeScope();
  input.channelId = voice->activeChannelId();
  input.conversationId = voice->activeConversationId();
  input.servers = servers->servers();
  // Passed as a function so that channels are fetched server by server, only as far as the search
  // goes. It captures the store pointer and is used only during the call below.
  input.channels = [servers](const QString& id) { return servers->channels(id); };
  input.conversation = context()->conversations()->summary(input.conversationId);
  return voiceLocation(input);
}

// Goes by the scope alone, so a channel and a conversation call both count.
bool VoiceDockViewModel::joined() const {
  return context() && !context()->voice()->activeScope().isEmpty();
}

bool VoiceDockViewModel::inChannel() const {
  return context() && context()->voice()->activeScope() == QLatin1String("channel");
}

QVariantList VoiceDockViewModel::presenceChoices() {
  QVariantList out;
  // The order here is the order of the returned entries. Each label comes from presenceLabel, so a
  // status added here needs a case there, or it would read as offline.
  for (const char* status : {"online", "idle", "dnd", "offline"}) {
    const QString value = QString::fromLatin1(status);
    out << QVariantMap{{QStringLiteral("status"), value}, {QStringLiteral("label"), presenceLabel(value)}};
  }
  return out;
}

QString VoiceDockViewModel::presenceLabel(const QString& status) {
  // The dock speaks Turkish whatever the language.
  if (status == QLatin1String("online"))
    return QStringLiteral("Çevrim içi");
  if (status == QLatin1String("idle"))
    return QStringLiteral("Dışarıda");
  if (status == QLatin1String("dnd"))
    return QStringLiteral("Meşgul");
  // Covers "offline" and also any status not known above.
  return QStringLiteral("Çevrim dışı");
}

void VoiceDockViewModel::setPresence(const QString& status) {
  if (context())
    context()->presence()->setPresence(status);
}

void VoiceDockViewModel::toggleMicrophoneMute() {
  // The service is looked up at each call and may be null even with a context bound; the action is
  // then skipped.
  if (VoiceService* service = context() ? VoiceService::of(context()) : nullptr)
    service->toggleMicrophoneMute();
}

void VoiceDockViewModel::toggleDeafen() {
  if (VoiceService* service = context() ? VoiceService::of(context()) : nullptr)
    service->toggleDeafen();
}

void VoiceDockViewModel::leave() {
  if (VoiceService* service = context() ? VoiceService::of(context()) : nullptr)
    service->leaveActiveVoiceSession(true);
}

void VoiceDockViewModel::signOut() {
  if (context())
    context()->authStore()->logout();
}

} // namespace murmela::voice
