/*
 * Connects a client context to its voice service. The one-argument overload chooses the real sound
 * devices and LiveKit rooms and passes them to the general one. That overload installs the
 * service, then points the shell's navigation hooks and the push-to-talk callback at it.
 */
#include "VoiceSetup.h"

#include "core/ClientContext.h"
#include "core/storage/VoiceResume.h"
#include "desktop/PushToTalkService.h"
#include "shell/Navigation.h"
#include "voice/engine/EngineMediaRoom.h"
#include "voice/engine/LiveKitEngine.h"
#include "voice/session/DeviceAudioPort.h"
#include "voice/session/VoiceService.h"

namespace murmela {

void installVoice(ClientContext* context) {
  using namespace voice;
  // The engine loads with the first join, not with the program.
  auto* audio = new DeviceAudioPort([]() -> LiveKitEngine* {
    // An engine that reports itself unavailable is handed over as a null pointer.
    LiveKitEngine* engine = LiveKitEngine::shared();
    return engine->isAvailable() ? engine : nullptr;
  });
  installVoice(context, audio, [](QObject* parent) -> MediaRoom* {
    return new EngineMediaRoom(LiveKitEngine::shared(), parent);
  });
}

void installVoice(ClientContext* context, voice::VoiceAudioPort* audio,
                  voice::VoiceService::RoomFactory makeRoom) {
  using namespace voice;
  VoiceService* service = VoiceService::install(context, audio, std::move(makeRoom));

  // Held by reference, so the assignments below reach the hooks that Navigation keeps; a copy
  // would be lost on return.
  Navigation::VoiceHooks& hooks = Navigation::of(context)->voiceHooks();
  hooks.joinVoiceChannel = [service](const QString& channelId) { service->joinVoiceChannel(channelId); };
  hooks.leaveVoiceChannel = [service] { service->leaveVoiceChannel(); };
  hooks.joinConversationVoice = [service](const QString& id) { service->joinConversationVoice(id); };
  hooks.leaveConversationVoice = [service] { service->leaveConversationVoice(); };
  hooks.refreshConversationVoiceParticipants = [service](const QString& id) {
    service->refreshConversationVoiceParticipants(id);
  };
  hooks.pingConversationVoice = [service](const QString& id) { return service->pingConversationVoice(id); };
  hooks.resumeRecord = [context] { return readVoiceResume(context->sessionStorage()); };
  hooks.loadConversationParticipants = [service](const QList<ConversationSummary>& conversations) {
    QStringList ids;
    for (const ConversationSummary& c : conversations)
      ids.append(c.id);
    service->loadConversationParticipants(ids);
  };
  // The QPointer turns null once the service is destroyed, so a key press that arrives later does
  // nothing.
  PushToTalkService::of(context)->setMicrophone([service = QPointer<VoiceService>(service)](bool pressed) {
    if (service)
      service->setPushToTalkActive(pressed);
  });
}

} // namespace murmela
