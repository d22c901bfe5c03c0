// The global shortcut service on a real X display: keys typed through xdotool reach it through Qt's own
// connection, and a second X client competes for the same keys.
#include "host/shortcuts/GlobalShortcutService.h"
#include "host/shortcuts/X11KeyboardMap.h"
#include "host/shortcuts/X11ShortcutBackend.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

using namespace murmela;
using namespace murmela::host;

namespace {
// Latin letter keysyms equal the ASCII code of the lower-case letter. Shift does not change which
// keycode is looked up, so Alt+Shift+V is still found under 'v'.
constexpr uint32_t kKeysymV = 0x76;
constexpr uint32_t kKeysymB = 0x62;

// Runs the event loop while waiting, so an answer that needs X events or queued calls on this
// thread can still arrive. After 5 seconds it returns a failed result instead, because result() on
// an unfinished future would block the whole test.
HostResult await(QFuture<HostResult> future) {
  if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000))
    return HostResult::failure(QStringLiteral("no answer"));
  return future.result();
}

// True only when the tool ran, ended within 10 seconds and exited with code 0. The wait does not
// run the application's event loop, so typed keys stay queued on Qt's connection until a later
// QTRY check or await lets Qt read them.
bool xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// Counts the raw key presses X sends to the root window for one keycode, repeats included.
class RawPressCounter : public QAbstractNativeEventFilter {
public:
  // The filter is installed for exactly the object's lifetime, which is why the destructor must
  // take it out before the memory goes.
  explicit RawPressCounter(uint8_t keycode) : m_keycode(keycode) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~RawPressCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  // The fields are read only after the type matched, since the message has another layout for
  // other event types. The 0x7f mask drops the top bit that X sets on events sent by a client.
  // Returning false lets the event travel on to the other filters and to Qt.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_key_press_event_t*>(message);
    if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_KEY_PRESS &&
        event->detail == m_keycode)
      ++presses;
    return false;
  }
  int presses = 0;

private:
  uint8_t m_keycode;
};

// Another X client on the same display.
class OtherClient {
public:
  // A connection of its own makes the server treat this object as a different client, so its grabs
  // conflict with those made through Qt's connection. A null display name means the one in
  // DISPLAY.
  OtherClient() : m_connection(xcb_connect(nullptr, nullptr)) {
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
  }
  // Gives the keys back before leaving: the server handles a closed connection in its own time.
  ~OtherClient() {
    // The checked request waits for the server's answer, so the grabs are gone by the time the
    // destructor returns and a following test step can rely on that. The result is an error or
    // null, and free takes both.
    std::free(xcb_request_check(
        m_connection, xcb_ungrab_key_checked(m_connection, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY)));
    xcb_disconnect(m_connection);
  }
  // The server refuses with an error when another client already holds this exact key and modifier
  // combination on the root window. No error therefore means the grab is ours; the check is a
  // round trip, so the answer is final on return.
  bool grab(uint8_t keycode, uint16_t modifiers) {
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return error == nullptr;
  }

private:
  xcb_connection_t* m_connection;
  xcb_window_t m_root = 0;
};

// Sets a lock key's state for one test and restores it after.
class LockedKey {
public:
  // One key stroke toggles the lock, so this turns it on only if it was off before, and the stroke
  // in the destructor turns it back. An empty key leaves the keyboard alone, which the rows
  // without a lock use.
  explicit LockedKey(QString key) : m_key(std::move(key)) {
    if (!m_key.isEmpty())
      xdotool({QStringLiteral("key"), m_key});
  }
  ~LockedKey() {
    if (!m_key.isEmpty())
      xdotool({QStringLiteral("key"), m_key});
  }

private:
  QString m_key;
};
} // namespace

class X11ShortcutsTest : public QObject {
  Q_OBJECT

  xcb_connection_t* qtConnection() const {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  }
  uint8_t keycodeOf(uint32_t keysym) const { return X11KeyboardMap(qtConnection()).keycodes(keysym).at(0); }
  // Shift has a fixed modifier bit in X, but the bit for Alt depends on the server's modifier
  // mapping and has to be looked up.
  uint16_t altShift() const { return X11KeyboardMap(qtConnection()).altMask() | XCB_MOD_MASK_SHIFT; }
  // X compares a grab's modifiers exactly, so a grab on Alt+Shift alone does not fire while a lock
  // is on. Four combinations cover no lock, CapsLock, NumLock and both: with NumLock at 0x10 they
  // are 0, 0x02, 0x10 and 0x12.
  std::vector<uint16_t> lockVariants() const {
    const uint16_t numLock = X11KeyboardMap(qtConnection()).numLockMask();
    return {0, XCB_MOD_MASK_LOCK, numLock, uint16_t(numLock | XCB_MOD_MASK_LOCK)};
  }
  // Whether a fresh X client can take every lock variant of Alt+Shift+<key>: nobody else holds them.
  bool keysAreFree(uint32_t keysym) const {
    // The probe's destructor gives back whatever it took, also on the early return, so asking does
    // not change the answer of the next check.
    OtherClient probe;
    for (const uint16_t lock : lockVariants()) {
      if (!probe.grab(keycodeOf(keysym), altShift() | lock))
        return false;
    }
    return true;
  }

  // "register" and "unregister" take a list under "shortcuts", while "is_registered" takes a
  // single text under "shortcut".
  static QJsonObject shortcuts(const QStringList& texts) {
    return {{QStringLiteral("shortcuts"), QJsonArray::fromStringList(texts)}};
  }
  static QJsonObject shortcut(const QString& text) { return {{QStringLiteral("shortcut"), text}}; }

  struct Harness {
    // Before the service: a service that ends releases what is held.
    QList<QJsonObject> events;
    std::unique_ptr<GlobalShortcutService> service;
    // States in order of arrival, so one list comparison checks number and order of the events
    // together.
    QStringList states() const {
      QStringList list;
      for (const QJsonObject& event : events)
        list << event.value(QLatin1String("state")).toString();
      return list;
    }
  };
  std::unique_ptr<Harness> makeHarness() {
    auto harness = std::make_unique<Harness>();
    harness->service = std::make_unique<GlobalShortcutService>(X11ShortcutBackend::forApplication());
    // The sink keeps a bare pointer to events. It stays valid because the harness lives on the
    // heap and does not move when its unique_ptr is returned. A wrong event name makes QCOMPARE
    // leave the lambda, so that event is not recorded.
    harness->service->setEventSink(
        [events = &harness->events](const QString& name, const QJsonValue& payload) {
          QCOMPARE(name, QStringLiteral("global-shortcut://event"));
          events->append(payload.toObject());
        });
    return harness;
  }

private Q_SLOTS:
  void initTestCase() {
    // The native X11 interface used by qtConnection() exists only on the xcb platform, so this
    // check comes before its first use.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Held keys must repeat for the test to show that repeats are not presses.
    const uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
    // xcb only buffers the request, and no reply is awaited here, so the flush is what sends it.
    xcb_change_keyboard_control(qtConnection(), XCB_KB_AUTO_REPEAT_MODE, &on);
    xcb_flush(qtConnection());
  }

  // QtTest runs this after each test row, even a failed one, so keys left down do not leak into
  // the next row.
  void cleanup() { xdotool({QStringLiteral("keyup"), QStringLiteral("alt+shift+v")}); }

  // keyUps lists the keys to lift, one after another. Lifting a modifier before V means V's own
  // release arrives with other modifiers than its press did, and still exactly one "Released" must
  // come.
  void heldShortcutGivesOnePressAndOneRelease_data() {
    QTest::addColumn<QString>("lockKey");
    QTest::addColumn<QString>("keyUps");
    QTest::newRow("plain") << QString() << "v alt shift";
    QTest::newRow("NumLock on") << "Num_Lock"
                                << "v alt shift";
    QTest::newRow("CapsLock on") << "Caps_Lock"
                                 << "v alt shift";
    QTest::newRow("Shift lifted first") << QString() << "shift v alt";
    QTest::newRow("Alt lifted first") << QString() << "alt v shift";
  }
  void heldShortcutGivesOnePressAndOneRelease() {
    QFETCH(QString, lockKey);
    QFETCH(QString, keyUps);
    // Declared before the harness, so the lock is switched back only after the service is gone.
    const LockedKey lock(lockKey);
    auto harness = makeHarness();
    QVERIFY(await(harness->service->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"}))).ok);
    RawPressCounter raw(keycodeOf(kKeysymV));

    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("alt+shift+v")}));
    QTRY_COMPARE(harness->states(), QStringList{"Pressed"});
    // The server repeats the held key; none of the repeats is another press.
    QTRY_VERIFY_WITH_TIMEOUT(raw.presses >= 3, 5000);
    QCOMPARE(harness->states(), QStringList{"Pressed"});

    for (const QString& key : keyUps.split(QLatin1Char(' ')))
      QVERIFY(xdotool({QStringLiteral("keyup"), key}));
    QTRY_COMPARE(harness->states(), (QStringList{"Pressed", "Released"}));
    const QJsonObject pressed = harness->events.at(0);
    QCOMPARE(pressed.value(QLatin1String("shortcut")).toString(), QStringLiteral("Alt+Shift+V"));
    QVERIFY(pressed.value(QLatin1String("id")).toDouble() > 0);
    // Press and release carry the same id, which is how a receiver can pair them.
    QCOMPARE(harness->events.at(1).value(QLatin1String("id")), pressed.value(QLatin1String("id")));

    // The same keys again are a new press.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+shift+v")}));
    QTRY_COMPARE(harness->states(), (QStringList{"Pressed", "Released", "Pressed", "Released"}));
  }

  // The other client holds just one combination in each row. Holding only the NumLock variant must
  // be enough to refuse the shortcut, and in the last row V can be taken before B fails, so V has
  // to be given back.
  void keysHeldByAnotherClientFailTheRegistration_data() {
    QTest::addColumn<uint32_t>("heldKeysym");
    QTest::addColumn<bool>("heldWithNumLock");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("the plain keys") << kKeysymV << false << QStringList{"Alt+Shift+V"};
    QTest::newRow("the keys with NumLock") << kKeysymV << true << QStringList{"Alt+Shift+V"};
    QTest::newRow("the second of two") << kKeysymB << false << QStringList{"Alt+Shift+V", "Alt+Shift+B"};
  }
  void keysHeldByAnotherClientFailTheRegistration() {
    QFETCH(uint32_t, heldKeysym);
    QFETCH(bool, heldWithNumLock);
    QFETCH(QStringList, texts);
    auto harness = makeHarness();
    {
      // The inner block ends this client before the checks below; otherwise its own grab would
      // make keysAreFree() report a taken key.
      OtherClient other;
      const uint16_t numLock = X11KeyboardMap(qtConnection()).numLockMask();
      QVERIFY(other.grab(keycodeOf(heldKeysym), altShift() | (heldWithNumLock ? numLock : 0)));

      const HostResult result = await(harness->service->call(QStringLiteral("register"), shortcuts(texts)));
      QVERIFY(!result.ok);
      QVERIFY(!result.error.isEmpty());
      // A registration succeeds or fails as a whole, so the texts that were free are not
      // registered either.
      for (const QString& text : texts) {
        const HostResult registered =
            await(harness->service->call(QStringLiteral("is_registered"), shortcut(text)));
        QVERIFY(registered.ok);
        QCOMPARE(registered.value, QJsonValue(false));
      }
    }
    // None of the grabs that did succeed was kept.
    QVERIFY(keysAreFree(kKeysymV));
    QVERIFY(keysAreFree(kKeysymB));
    // Once the other client is gone the keys can be ours.
    QVERIFY(await(harness->service->call(QStringLiteral("register"), shortcuts(texts))).ok);
  }

  // In the last row a valid text comes first; it must not stay registered when the one after it is
  // refused.
  void invalidTextsFailAndTakeNothing_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("modifiers out of order") << QStringList{"Shift+Alt+V"};
    QTest::newRow("no key") << QStringList{"Alt+Shift"};
    QTest::newRow("two keys") << QStringList{"Alt+Shift+V+B"};
    QTest::newRow("empty") << QStringList{""};
    QTest::newRow("a key X does not have") << QStringList{"Alt+F50"};
    QTest::newRow("valid one before a bad one") << QStringList{"Alt+Shift+V", "Alt+Shift+Ü"};
  }
  void invalidTextsFailAndTakeNothing() {
    QFETCH(QStringList, texts);
    auto harness = makeHarness();
    QVERIFY(!await(harness->service->call(QStringLiteral("register"), shortcuts(texts))).ok);
    QCOMPARE(await(harness->service->call(QStringLiteral("is_registered"), shortcut("Alt+Shift+V"))).value,
             QJsonValue(false));
    QVERIFY(keysAreFree(kKeysymV));
  }

  void releasedWhenGivenUpWhileHeld_data() {
    QTest::addColumn<bool>("endService");
    QTest::newRow("unregistered") << false;
    QTest::newRow("service ends") << true;
  }
  void releasedWhenGivenUpWhileHeld() {
    QFETCH(bool, endService);
    auto harness = makeHarness();
    QVERIFY(await(harness->service->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"}))).ok);
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("alt+shift+v")}));
    QTRY_COMPARE(harness->states(), QStringList{"Pressed"});

    // Destroying the service has to report the release before reset() returns, so the states are
    // compared directly below without waiting. The unregister list also names Alt+B, which was not
    // registered, and the call still has to succeed.
    if (endService)
      harness->service.reset();
    else
      QVERIFY(await(harness->service->call(QStringLiteral("unregister"), shortcuts({"Alt+Shift+V", "Alt+B"})))
                  .ok);
    QCOMPARE(harness->states(), (QStringList{"Pressed", "Released"}));
    // The keys are let go only now, so the "Released" seen above came from giving up the shortcut
    // and not from the keyboard.
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("alt+shift+v")}));
    QVERIFY(keysAreFree(kKeysymV));
    QCOMPARE(harness->states(), (QStringList{"Pressed", "Released"}));
  }

  void releasedWhileOurWindowHoldsTheKeyboard() {
    auto harness = makeHarness();
    QVERIFY(await(harness->service->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"}))).ok);
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("alt+shift+v")}));
    QTRY_COMPARE(harness->states(), QStringList{"Pressed"});

    // As an open menu does: the key's release goes to our window rather than to the root window.
    QWindow window;
    window.resize(100, 100);
    window.show();
    // X refuses a keyboard grab on a window that is not viewable yet.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The held shortcut already gives this client an active grab, and X lets the same client take
    // the keyboard again, where another client would be refused. With owner events off, key events
    // are reported to this window. The reply is malloc'd, hence the free deleter.
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> grab(
        xcb_grab_keyboard_reply(qtConnection(),
                                xcb_grab_keyboard(qtConnection(), 0, xcb_window_t(window.winId()),
                                                  XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    QVERIFY(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    // Only V is lifted here; cleanup() lets go of Alt and Shift.
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("v")}));
    QTRY_COMPARE(harness->states(), (QStringList{"Pressed", "Released"}));
    xcb_ungrab_keyboard(qtConnection(), XCB_CURRENT_TIME);
    xcb_flush(qtConnection());
  }
};

int main(int argc, char** argv) {
  // Checked before the application object exists, because creating one for xcb without a display
  // ends the process.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts("needs an X display (run through scripts/test)");
    return 77;
  }
  // The platform plugin is chosen inside the QGuiApplication constructor, so the variable has to
  // be set first.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  X11ShortcutsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_host_shortcuts_x11.moc"
