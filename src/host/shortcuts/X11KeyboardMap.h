#pragma once

#include <cstdint>
#include <vector>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace murmela::host {

// The X server's keyboard as it is now: which keycodes produce a keysym, and which modifier bits Alt and
// NumLock sit on (Mod1 and Mod2 on most keyboards, but not all).
class X11KeyboardMap {
public:
  explicit X11KeyboardMap(xcb_connection_t* connection);
  ~X11KeyboardMap();
  X11KeyboardMap(const X11KeyboardMap&) = delete;
  X11KeyboardMap& operator=(const X11KeyboardMap&) = delete;

  std::vector<uint8_t> keycodes(uint32_t keysym) const;
  uint16_t altMask() const { return m_altMask; }
  // 0 when no key locks NumLock.
  uint16_t numLockMask() const { return m_numLockMask; }

private:
  uint16_t maskOf(xcb_connection_t* connection, std::initializer_list<uint32_t> keysyms) const;

  xcb_key_symbols_t* m_symbols;
  uint16_t m_altMask = 0;
  uint16_t m_numLockMask = 0;
};

} // namespace murmela::host
