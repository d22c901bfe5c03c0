#pragma once

#include "livekit_ffi.pb.h"

#include <QString>

#include <google/protobuf/arena.h>

#include <memory>

namespace murmela::voice {

class LiveKitEngine;

// One engine request made from an audio thread: the request is built and the answer read in memory
// kept per thread, so that a steady flow of frames allocates nothing. One at a time per thread; a
// nested call falls back to memory of its own.
class ScratchCall {
public:
  ScratchCall();
  ~ScratchCall();
  ScratchCall(const ScratchCall&) = delete;
  ScratchCall& operator=(const ScratchCall&) = delete;

  livekit::proto::FfiRequest& request() { return *m_request; }
  // The answer, valid while this call lives; null when the engine refused (error says why).
  const livekit::proto::FfiResponse* send(const LiveKitEngine& engine, QString* error = nullptr);

private:
  struct Scratch;
  Scratch* m_scratch = nullptr; // the thread's, unless nested
  google::protobuf::Arena* m_arena = nullptr;
  std::unique_ptr<google::protobuf::Arena> m_ownArena;
  livekit::proto::FfiRequest* m_request = nullptr;
};

} // namespace murmela::voice
