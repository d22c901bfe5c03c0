#pragma once

#include "core/settings/Shortcut.h"

#include <QString>

#include <functional>

namespace murmela::host {

// One way of taking keys from the whole desktop (X11 key grabs, the desktop portal, ...). A shortcut is
// known by its text as registered. Everything runs on the UI thread, and the service asks for one
// registration at a time.
class ShortcutBackend {
public:
  using Done = std::function<void(bool ok, const QString& error)>;
  using KeyHandler = std::function<void(const QString& text)>;
  struct Handlers {
    KeyHandler pressed;
    KeyHandler released;
    // The desktop took a registered shortcut away (a portal session ended); it is no longer ours.
    KeyHandler lost;
  };

  virtual ~ShortcutBackend() = default;

  // Takes the shortcut for this program; `done` runs once with the outcome, possibly before this returns.
  virtual void registerShortcut(const QString& text, const Shortcut& shortcut, Done done) = 0;
  // Gives the shortcut back; unknown texts are ignored.
  virtual void unregisterShortcut(const QString& text) = 0;

  void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

protected:
  void reportPressed(const QString& text) const { call(m_handlers.pressed, text); }
  void reportReleased(const QString& text) const { call(m_handlers.released, text); }
  void reportLost(const QString& text) const { call(m_handlers.lost, text); }

private:
  static void call(const KeyHandler& handler, const QString& text) {
    if (handler)
      handler(text);
  }
  Handlers m_handlers;
};

} // namespace murmela::host
