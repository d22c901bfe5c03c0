// Push-to-talk in the real program on an X display: ada chooses it in the settings opened from the dock,
// then holds the shortcut with xdotool while bruno, in the same voice channel, listens. Her microphone is
// heard exactly while the keys are held, NumLock on or off; keys another X client holds end in an error,
// and the shortcut she gives up is free for others. Signing out from the dock ends on the sign-in screen.
#include "VoiceDesktop.h"
#include "host/shortcuts/X11KeyboardMap.h"

#include <QGuiApplication>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

using namespace murmela;
using namespace murmela::testing;

namespace {

constexpr uint32_t kKeysymK = 0x6b;
constexpr uint32_t kKeysymV = 0x76;

// Another X client on the display, competing for keys.
class OtherClient {
public:
  OtherClient() : m_connection(xcb_connect(nullptr, nullptr)), m_keys(m_connection) {
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
  }
  ~OtherClient() {
    std::free(xcb_request_check(
        m_connection, xcb_ungrab_key_checked(m_connection, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY)));
    xcb_disconnect(m_connection);
  }
  bool grab(uint32_t keysym, uint16_t modifiers) {
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, m_keys.keycodes(keysym).at(0),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return error == nullptr;
  }
  uint16_t alt() const { return m_keys.altMask(); }
  uint16_t numLock() const { return m_keys.numLockMask(); }

private:
  xcb_connection_t* m_connection;
  host::X11KeyboardMap m_keys;
  xcb_window_t m_root = 0;
};

int count(const QString& text, const QString& part) {
  return int(text.count(part));
}

} // namespace

class PushToTalkDesktop : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};
  VoiceDesktop m_desktop{m_service};

  QString output(Client& client) { return client.name + ": " + drainOutput(client); }

private Q_SLOTS:
  void initTestCase() {
    m_service.enableMedia();
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    QVERIFY2(run("pactl", {"info"}).exitCode == 0, "no PulseAudio: run through scripts/test");
  }

  void holdingTheShortcutOpensTheMicrophone() {
    Pulse pulse;
    Client ada{"ada", "ptt_ada_mic", "ptt_ada_speakers", 440, nullptr, {}};
    Client bruno{"bruno", "ptt_bruno_mic", "ptt_bruno_speakers", 1000, nullptr, {}};
    for (const Client* c : {&ada, &bruno})
      QVERIFY(addDevices(pulse, *c));
    StopClients stop{{&ada, &bruno}};
    const auto keysUp = qScopeGuard([] { xdotool({"keyup", "alt+shift+v"}); });
    QVERIFY2(m_desktop.start(ada), qPrintable(output(ada)));
    QVERIFY2(m_desktop.start(bruno), qPrintable(output(bruno)));

    // Push to talk, chosen in the settings that the dock opens.
    xdotool({"search", "--all", "--pid", QString::number(ada.pid()), "--name", "^Murmela$", "windowraise"});
    const auto settings = waitForControl(ada.pid(), "push button", "^Ayarlar$");
    QVERIFY2(settings, qPrintable(output(ada)));
    QVERIFY(click(*settings));
    const auto pushToTalk = waitForControl(ada.pid(), "push button", "^Push to talk$");
    QVERIFY2(pushToTalk, qPrintable(output(ada)));
    QVERIFY(click(*pushToTalk));
    QVERIFY2(waitForControl(ada.pid(), "label", "^The shortcut is registered in the desktop app\\.$"),
             qPrintable(output(ada)));
    const auto close = waitForControl(ada.pid(), "push button", "^Close$");
    QVERIFY(close && click(*close));

    for (Client* c : {&ada, &bruno})
      QVERIFY2(VoiceDesktop::joinQuietRoom(*c), qPrintable(output(*c)));
    QVERIFY2(waitForControl(bruno.pid(), "list item", "^Ada Lovelace$"), qPrintable(output(bruno)));

    // Not held: bruno does not hear her. Held, with NumLock off and on: he does, until the keys are up.
    const Heard closed = listen(bruno, ada.pitch, [](double level) { return level < 0.002; });
    std::printf("[e2e] shortcut up: bruno hears ada at %.4f\n", closed.level);
    QVERIFY2(closed.level < 0.002, qPrintable(output(ada)));
    for (const bool numLock : {false, true}) {
      if (numLock)
        xdotool({"key", "Num_Lock"});
      const QString before = drainOutput(ada);
      QCOMPARE(xdotool({"keydown", "alt+shift+v"}).exitCode, 0);
      const Heard held = listen(bruno, ada.pitch, [](double level) { return level > 0.02; });
      std::printf("[e2e] shortcut held%s: bruno hears ada at %.3f\n", numLock ? " with NumLock" : "",
                  held.level);
      QCOMPARE(xdotool({"keyup", "alt+shift+v"}).exitCode, 0);
      const Heard released = listen(bruno, ada.pitch, [](double level) { return level < 0.002; });
      std::printf("[e2e] shortcut released: bruno hears ada at %.4f\n", released.level);
      if (numLock)
        xdotool({"key", "Num_Lock"});
      QVERIFY2(held.level > 0.02, qPrintable(output(ada)));
      QVERIFY2(released.level < 0.002, qPrintable(output(ada)));
      // The key repeated while held, yet one press and one release reached the client.
      const QString during = drainOutput(ada).mid(before.size());
      QCOMPARE(count(during, "push-to-talk Alt+Shift+V pressed"), 1);
      QCOMPARE(count(during, "push-to-talk Alt+Shift+V released"), 1);
    }

    // Keys another X client holds (here with NumLock on) cannot be the shortcut; the old one is given up.
    OtherClient other;
    QVERIFY(other.grab(kKeysymK, XCB_MOD_MASK_CONTROL | other.alt() | other.numLock()));
    // Bruno's window was raised last, and the dock has grown its voice buttons since.
    xdotool({"search", "--all", "--pid", QString::number(ada.pid()), "--name", "^Murmela$", "windowraise"});
    const auto settingsAgain = waitForControl(ada.pid(), "push button", "^Ayarlar$");
    QVERIFY(settingsAgain && click(*settingsAgain));
    const auto capture = waitForControl(ada.pid(), "push button", "^Push-to-talk shortcut: ");
    QVERIFY2(capture, qPrintable(output(ada)));
    QVERIFY(click(*capture));
    QVERIFY(waitForControl(ada.pid(), "push button", "^Push-to-talk shortcut: Press the key combination"));
    QCOMPARE(xdotool({"key", "ctrl+alt+k"}).exitCode, 0);
    QVERIFY2(waitForControl(ada.pid(), "label", "^The shortcut could not be registered\\."),
             qPrintable(output(ada)));
    QVERIFY2(waitForControl(ada.pid(), "push button", "^Push-to-talk shortcut: Ctrl \\+ Alt \\+ K$"),
             qPrintable(output(ada)));
    QVERIFY2(other.grab(kKeysymV, other.alt() | XCB_MOD_MASK_SHIFT), "Alt+Shift+V is still held");

    // Signing out from the dock lands on the sign-in screen.
    const auto closeAgain = waitForControl(ada.pid(), "push button", "^Close$");
    QVERIFY(closeAgain && click(*closeAgain));
    const auto signOut = waitForControl(ada.pid(), "push button", "^Çıkış yap$");
    QVERIFY(signOut && click(*signOut));
    QVERIFY2(waitForControl(ada.pid(), "push button", "^Sign in$", 30000), qPrintable(output(ada)));
    QCOMPARE(ada.process->state(), QProcess::Running);
  }
};

int main(int argc, char** argv) {
  return runOnDesktop<PushToTalkDesktop>(argc, argv);
}

#include "tst_e2e_push_to_talk.moc"
