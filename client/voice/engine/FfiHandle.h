#pragma once

#include <cstdint>
#include <utility>

namespace murmela::voice {

// Owns one handle of the LiveKit engine and gives it back when it goes: every object the engine hands
// out (room, participant, publication, track, stream, frame buffer) lives until its handle is dropped.
class FfiHandle {
public:
  FfiHandle() = default;
  explicit FfiHandle(uint64_t id) : m_id(id) {}
  ~FfiHandle() { reset(); }
  FfiHandle(FfiHandle&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
  FfiHandle& operator=(FfiHandle&& other) noexcept {
    if (this != &other) {
      reset();
      m_id = std::exchange(other.m_id, 0);
    }
    return *this;
  }
  FfiHandle(const FfiHandle&) = delete;
  FfiHandle& operator=(const FfiHandle&) = delete;

  uint64_t id() const { return m_id; }
  explicit operator bool() const { return m_id != 0; }
  void reset();

private:
  uint64_t m_id = 0;
};

} // namespace murmela::voice
