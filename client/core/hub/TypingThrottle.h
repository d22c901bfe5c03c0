#pragma once

#include <QElapsedTimer>
#include <QString>

namespace murmela {

// For the composers: tells when a change of the draft should send a typing notification. The first
// change of a non-empty draft sends and opens a window in which further changes send nothing.
class TypingThrottle {
public:
  explicit TypingThrottle(int windowMs = 2000) : m_windowMs(windowMs) {}

  // True when the caller should send a typing notification now.
  bool draftChanged(const QString& draft) {
    if (draft.trimmed().isEmpty())
      return false;
    if (m_lastSent.isValid() && m_lastSent.elapsed() < m_windowMs)
      return false;
    m_lastSent.start();
    return true;
  }
  // A new scope (another channel or conversation) starts without a window.
  void reset() { m_lastSent.invalidate(); }

private:
  int m_windowMs;
  QElapsedTimer m_lastSent;
};

} // namespace murmela
