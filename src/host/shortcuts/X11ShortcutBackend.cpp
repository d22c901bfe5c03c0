#include "X11ShortcutBackend.h"

#include "X11KeyboardMap.h"
#include "XKeySymbols.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>

#include <xcb/xcb.h>
// The XKB header names a field "explicit", a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>

namespace murmela::host {

namespace {
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// Without this, a held key repeats as release and press pairs and each pair would be a new press.
void useDetectableAutoRepeat(xcb_connection_t* connection) {
  XcbReply<xcb_xkb_use_extension_reply_t> use(
      xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr), &std::free);
  if (use && use->supported) {
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    XcbReply<xcb_xkb_per_client_flags_reply_t> flags(
        xcb_xkb_per_client_flags_reply(
            connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
            nullptr),
        &std::free);
    if (flags && (flags->value & flag))
      return;
  }
  qWarning().noquote()
      << "[shortcuts] the X server has no detectable auto-repeat; a held shortcut may repeat";
}
} // namespace

X11ShortcutBackend::X11ShortcutBackend(xcb_connection_t* connection, uint32_t rootWindow) :
    m_connection(connection), m_root(rootWindow) {
  useDetectableAutoRepeat(m_connection);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ShortcutBackend::~X11ShortcutBackend() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
    ungrab(it->grabs);
    if (it->held)
      reportReleased(it.key());
  }
  xcb_flush(m_connection);
}

std::unique_ptr<X11ShortcutBackend> X11ShortcutBackend::forApplication() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection())
    return nullptr;
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  return std::make_unique<X11ShortcutBackend>(connection, screen->root);
}

void X11ShortcutBackend::registerShortcut(const QString& text, const Shortcut& shortcut, Done done) {
  const XKeySymbol key = xKeySymbol(shortcut.key);
  if (key.keysym == 0)
    return done(false, QStringLiteral("X has no key %1").arg(shortcut.key));
  const X11KeyboardMap keyboard(m_connection);
  Entry entry;
  entry.keycodes = keyboard.keycodes(key.keysym);
  if (entry.keycodes.empty())
    return done(false, QStringLiteral("no key of this keyboard gives %1").arg(key.name));
  entry.modifiers = (shortcut.commandOrControl ? XCB_MOD_MASK_CONTROL : 0) |
                    (shortcut.alt ? keyboard.altMask() : 0) | (shortcut.shift ? XCB_MOD_MASK_SHIFT : 0);
  m_lockMasks = XCB_MOD_MASK_LOCK | keyboard.numLockMask();

  std::vector<uint16_t> locks{0, XCB_MOD_MASK_LOCK};
  if (keyboard.numLockMask() != 0)
    locks.insert(locks.end(), {keyboard.numLockMask(), uint16_t(keyboard.numLockMask() | XCB_MOD_MASK_LOCK)});
  std::vector<std::pair<Grab, xcb_void_cookie_t>> requests;
  for (const uint8_t keycode : entry.keycodes) {
    for (const uint16_t lock : locks) {
      const Grab grab{keycode, uint16_t(entry.modifiers | lock)};
      // Not owner_events: the keys come to the root window even while one of our windows has the focus.
      requests.emplace_back(grab, xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers, keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
  }
  bool refused = false;
  for (const auto& [grab, cookie] : requests) {
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
      refused = true;
      std::free(error);
    } else {
      entry.grabs.push_back(grab);
    }
  }
  if (refused) {
    ungrab(entry.grabs);
    xcb_flush(m_connection);
    return done(false, QStringLiteral("another program holds these keys"));
  }
  xcb_flush(m_connection);
  m_entries.insert(text, std::move(entry));
  done(true, {});
}

void X11ShortcutBackend::unregisterShortcut(const QString& text) {
  const auto it = m_entries.constFind(text);
  if (it == m_entries.cend())
    return;
  const Entry entry = *it;
  m_entries.erase(it);
  ungrab(entry.grabs);
  xcb_flush(m_connection);
  if (entry.held)
    reportReleased(text);
}

void X11ShortcutBackend::ungrab(const std::vector<Grab>& grabs) {
  for (const Grab& grab : grabs)
    xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
}

bool X11ShortcutBackend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t")
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7f;
  if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Presses count only through the grabs on the root window. A release counts from any window: when
    // one of our windows grabs the keyboard (an open menu) while a shortcut is held, the release goes
    // there instead.
    if (key->event == m_root || type == XCB_KEY_RELEASE)
      onKey(type == XCB_KEY_PRESS, key->detail, key->state);
  }
  // Qt and other filters still see every event: a release in one of our windows is also that window's.
  return false;
}

void X11ShortcutBackend::onKey(bool press, uint8_t keycode, uint16_t state) {
  const auto hasKey = [keycode](const Entry& entry) {
    return std::find(entry.keycodes.begin(), entry.keycodes.end(), keycode) != entry.keycodes.end();
  };
  // While a shortcut is held its key only repeats, and its release ends the press whichever modifier
  // went up first.
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->held && hasKey(*it)) {
      if (!press) {
        it->held = false;
        reportReleased(it.key());
      }
      return;
    }
  }
  if (!press)
    return;
  const uint16_t modifiers = state & 0xff & ~m_lockMasks;
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (hasKey(*it) && it->modifiers == modifiers) {
      it->held = true;
      return reportPressed(it.key());
    }
  }
}

} // namespace murmela::host
