/*
 * Takes a snapshot of the keyboard tables and answers from it, so a later layout change needs a
 * new object. The symbol table is allocated first because the search for the modifier masks reads
 * it.
 */
#include "X11KeyboardMap.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace murmela::host {

namespace {
constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kAltR = 0xffea;
constexpr uint32_t kNumLock = 0xff7f;
constexpr int kKeysymColumns = 4;
} // namespace

X11KeyboardMap::X11KeyboardMap(xcb_connection_t* connection) : m_symbols(xcb_key_symbols_alloc(connection)) {
  m_altMask = maskOf(connection, {kAltL, kAltR});
  // Also reached when the modifier mapping could not be read.
  if (m_altMask == 0)
    m_altMask = XCB_MOD_MASK_1;
  m_numLockMask = maskOf(connection, {kNumLock});
}

X11KeyboardMap::~X11KeyboardMap() {
  xcb_key_symbols_free(m_symbols);
}

std::vector<uint8_t> X11KeyboardMap::keycodes(uint32_t keysym) const {
  std::vector<uint8_t> codes;
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> found(xcb_key_symbols_get_keycode(m_symbols, keysym),
                                                             &std::free);
  // The allocated list ends with XCB_NO_SYMBOL, and is null when no key gives the keysym, which
  // leaves the result empty.
  for (const xcb_keycode_t* code = found.get(); code && *code != XCB_NO_SYMBOL; ++code)
    codes.push_back(*code);
  return codes;
}

uint16_t X11KeyboardMap::maskOf(xcb_connection_t* connection, std::initializer_list<uint32_t> keysyms) const {
  std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
  if (!reply)
    return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
  const int perModifier = reply->keycodes_per_modifier;
  // The eight modifiers in order: Shift, Lock, Control, Mod1 ... Mod5.
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < perModifier; ++i) {
      // The table is flat, one row per modifier: with 4 keycodes each, Mod1 (modifier 3) has
      // entries 12 to 15, and a match there returns 1 << 3 = 8, which is XCB_MOD_MASK_1.
      const xcb_keycode_t code = codes[modifier * perModifier + i];
      // Rows are padded with this value when a modifier has fewer keys.
      if (code == XCB_NO_SYMBOL)
        continue;
      for (int column = 0; column < kKeysymColumns; ++column) {
        const xcb_keysym_t symbol = xcb_key_symbols_get_keysym(m_symbols, code, column);
        for (const uint32_t wanted : keysyms) {
          if (symbol == wanted)
            return uint16_t(1u << modifier);
        }
      }
    }
  }
  return 0;
}

} // namespace murmela::host
