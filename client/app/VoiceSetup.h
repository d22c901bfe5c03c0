#pragma once

namespace murmela {

class ClientContext;

// Builds the context's voice engine on the sound devices and the LiveKit engine, and gives the shell
// its voice entries (joining a voice channel by clicking it, the room to resume after a reload).
void installVoice(ClientContext* context);

} // namespace murmela
