#pragma once

#include "ShortcutBackend.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace murmela::host {

// Global shortcuts through passive key grabs on the X root window. Each shortcut is grabbed with and
// without CapsLock and NumLock so that it works with them on; a grab another X client already holds fails
// the registration. Keys held down repeat without releases (detectable auto-repeat), so a held shortcut
// gives one press and one release.
class X11ShortcutBackend : public ShortcutBackend, public QAbstractNativeEventFilter {
public:
  // The connection must be the application's own: its events arrive through Qt's native event filters.
  X11ShortcutBackend(xcb_connection_t* connection, uint32_t rootWindow);
  ~X11ShortcutBackend() override;

  // On Qt's X connection, or nothing when the application does not run on X.
  static std::unique_ptr<X11ShortcutBackend> forApplication();

  void registerShortcut(const QString& text, const Shortcut& shortcut, Done done) override;
  void unregisterShortcut(const QString& text) override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
  struct Grab {
    uint8_t keycode;
    uint16_t modifiers;
  };
  struct Entry {
    uint16_t modifiers = 0;
    std::vector<uint8_t> keycodes;
    std::vector<Grab> grabs;
    bool held = false;
  };

  void ungrab(const std::vector<Grab>& grabs);
  void onKey(bool press, uint8_t keycode, uint16_t state);

  xcb_connection_t* m_connection;
  uint32_t m_root;
  // Modifier bits that never tell shortcuts apart: CapsLock and NumLock.
  uint16_t m_lockMasks = 0;
  QHash<QString, Entry> m_entries;
};

} // namespace murmela::host
