/*
 * Builds a request and its response in one protobuf arena and sends the request as serialized
 * bytes. The first call alive on a thread borrows that thread's arena and byte buffer, while a
 * nested one owns an arena. Destroying the call ends the life of both messages.
 */
#include "ScratchCall.h"

#include "LiveKitEngine.h"

#include <string>

namespace murmela::voice {

struct ScratchCall::Scratch {
  // block must stay declared before arena, as members are constructed in that order and the arena
  // starts out on this memory.
  Scratch() : arena(block, sizeof(block)) {}
  alignas(8) char block[16384];
  google::protobuf::Arena arena;
  std::string bytes;
  bool busy = false;
};

ScratchCall::ScratchCall() {
  thread_local Scratch scratch;
  if (!scratch.busy) {
    scratch.busy = true;
    m_scratch = &scratch;
    m_arena = &scratch.arena;
  } else {
    m_ownArena = std::make_unique<google::protobuf::Arena>();
    m_arena = m_ownArena.get();
  }
  m_request = google::protobuf::Arena::CreateMessage<livekit::proto::FfiRequest>(m_arena);
}

ScratchCall::~ScratchCall() {
  if (m_scratch) {
    // Keeps the first block; anything the arena had to add beyond it is given back.
    m_scratch->arena.Reset();
    m_scratch->busy = false;
  }
}

const livekit::proto::FfiResponse* ScratchCall::send(const LiveKitEngine& engine, QString* error) {
  std::string ownBytes;
  std::string& bytes = m_scratch ? m_scratch->bytes : ownBytes;
  m_request->SerializeToString(&bytes);
  auto* response = google::protobuf::Arena::CreateMessage<livekit::proto::FfiResponse>(m_arena);
  if (!engine.call(bytes, response, error))
    return nullptr;
  return response;
}

} // namespace murmela::voice
