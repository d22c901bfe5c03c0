#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace murmela::voice {

// A bounded lock-free queue for exactly one producer thread and one consumer thread. Neither side
// blocks or allocates.
template <typename T, std::size_t Capacity> class SpscQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "Capacity must be a power of two");

public:
  // Producer side; false when the queue is full.
  bool tryPush(const T& value) noexcept {
    const std::size_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail - m_head.load(std::memory_order_acquire) == Capacity)
      return false;
    m_slots[tail & (Capacity - 1)] = value;
    m_tail.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer side.
  std::optional<T> tryPop() noexcept {
    const std::size_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire))
      return std::nullopt;
    T value = m_slots[head & (Capacity - 1)];
    m_head.store(head + 1, std::memory_order_release);
    return value;
  }

  bool isEmpty() const noexcept {
    return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire);
  }

private:
  std::array<T, Capacity> m_slots{};
  alignas(64) std::atomic<std::size_t> m_head{0};
  alignas(64) std::atomic<std::size_t> m_tail{0};
};

} // namespace murmela::voice
