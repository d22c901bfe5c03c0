/*
 * Wraps one single-shot timer: a schedule() during the wait restarts it, and cancel() ends it
 * without a due().
 */
#include "Debouncer.h"

namespace murmela::home {

Debouncer::Debouncer(QObject* parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &Debouncer::due);
}

void Debouncer::schedule(int ms) {
  m_timer.start(ms);
}

void Debouncer::cancel() {
  m_timer.stop();
}

bool Debouncer::pending() const {
  return m_timer.isActive();
}

} // namespace murmela::home
