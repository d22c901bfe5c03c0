#pragma once

#include "home/Debouncer.h"

namespace murmela::testing {

// A debouncer the test fires itself: it notes each wait asked for and calls back only on fire().
class ManualDebouncer : public home::Debouncer {
public:
  using Debouncer::Debouncer;
  void schedule(int ms) override {
    lastDelay = ms;
    ++scheduled;
    m_pending = true;
  }
  void cancel() override { m_pending = false; }
  bool pending() const override { return m_pending; }
  // Calls back now if a wait is pending; false when none was.
  bool fire() {
    if (!m_pending)
      return false;
    m_pending = false;
    Q_EMIT due();
    return true;
  }

  int lastDelay = 0;
  int scheduled = 0;

private:
  bool m_pending = false;
};

} // namespace murmela::testing
