#pragma once

// The child side of bench_voice_call: one signed-in client with the program's voice engine on the
// sound devices, driven by line commands on stdin and answering with "@" lines on stdout.
#include <QString>

namespace murmela::voice {

struct CallClientOptions {
  QString serviceUrl;
  QString user;
  QString serverId;
  QString microphone; // PulseAudio source name
  QString speakers;   // PulseAudio sink name
};

// Runs until "quit" or stdin closes; the exit code.
int runCallClient(const CallClientOptions& options);

} // namespace murmela::voice
