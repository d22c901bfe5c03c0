#pragma once

#include "voice/session/VoiceService.h"

namespace murmela {

class ClientContext;

// Builds the context's voice engine on the sound devices and the LiveKit engine, and gives the shell
// its voice entries (joining a voice channel by clicking it, the room to resume after a reload).
void installVoice(ClientContext* context);
// The same on other sound devices and media rooms (tests).
void installVoice(ClientContext* context, voice::VoiceAudioPort* audio,
                  voice::VoiceService::RoomFactory makeRoom);

} // namespace murmela
