// The push-to-talk service against a host that answers, refuses or holds its answers: which shortcut is
// registered when, the registration state, and the microphone between presses and releases.
#include "ShortcutHost.h"
#include "core/ClientContext.h"
#include "core/settings/SettingsStore.h"
#include "desktop/PushToTalkService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// A client layer on the given host, with the microphone replaced by a list. The list receives each
// value the service sends, in order, so the tests can check how often it was switched as well as
// its last state.
struct Client {
  QTemporaryDir dir;
  std::unique_ptr<ClientContext> context;
  QList<bool> microphone;

  explicit Client(HostBridge* host) {
    context = std::make_unique<ClientContext>(dir.filePath(QStringLiteral("ls.json")), host);
    // The callback keeps a pointer to this object, so a Client has to stay where it was built.
    service()->setMicrophone([this](bool pressed) { microphone << pressed; });
  }
  PushToTalkService* service() const { return PushToTalkService::of(context.get()); }
  SettingsStore* settings() const { return context->settings(); }
  QString status() const { return settings()->pushToTalkRegistrationStatus(); }
  QString error() const { return settings()->pushToTalkRegistrationError().value_or(QString()); }
  // The shortcut is set before the mode, so that it is already there when the mode switches to
  // push-to-talk.
  void pushToTalk(const QString& shortcut) {
    settings()->setPushToTalkShortcut(shortcut);
    settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
  }
};

} // namespace

class PushToTalkTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Without a host, start() reports "unsupported" with the key of a text as its error, and stop()
  // still returns the status to "idle".
  void outsideTheHostIsUnsupported() {
    Client client(nullptr);
    client.pushToTalk(QStringLiteral("Alt+Shift+V"));
    client.service()->start();
    QCOMPARE(client.status(), QStringLiteral("unsupported"));
    QCOMPARE(client.error(), QStringLiteral("pushToTalk.desktopOnly"));
    client.service()->stop();
    QCOMPARE(client.status(), QStringLiteral("idle"));
  }

  void registersAndFollowsTheKey() {
    ShortcutHost host;
    Client client(&host);
    client.pushToTalk(QStringLiteral("Alt+Shift+V"));
    client.service()->start();
    QCOMPARE(client.status(), QStringLiteral("registered"));
    // A successful register is not taken as proof: the service asks is_registered before it
    // reports "registered". The host answers at once here, so both calls are done when start()
    // returns.
    QCOMPARE(host.operations(), QStringList({"register Alt+Shift+V", "is_registered Alt+Shift+V"}));

    host.press(QStringLiteral("Alt+Shift+V"), true);
    host.press(QStringLiteral("Control+K"), true); // someone else's shortcut
    host.press(QStringLiteral("Alt+Shift+V"), false);
    QCOMPARE(client.microphone, QList<bool>({true, false}));

    // Sign-out while held closes the microphone and gives the key back.
    host.press(QStringLiteral("Alt+Shift+V"), true);
    // Emptied while the key is still down, so the single false that follows can only come from
    // stop().
    client.microphone.clear();
    client.service()->stop();
    QCOMPARE(client.microphone, QList<bool>({false}));
    QCOMPARE(host.operations().last(), QStringLiteral("unregister Alt+Shift+V"));
    QVERIFY(host.registered.isEmpty());
    QCOMPARE(client.status(), QStringLiteral("idle"));
    // After stop() a press must not reach the microphone; the list keeps its one entry.
    host.press(QStringLiteral("Alt+Shift+V"), true);
    QCOMPARE(client.microphone, QList<bool>({false}));
  }

  // A blank shortcut fails before the host is asked, so its list of operations is empty. A taken
  // one is refused at register, and is_registered is then not called.
  void failures_data() {
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("operations");
    QTest::newRow("empty") << "  " << false << "pushToTalk.shortcutRequired" << QStringList();
    QTest::newRow("held by another app")
        << "Alt+Shift+V" << true << "pushToTalk.registerFailed" << QStringList({"register Alt+Shift+V"});
  }
  void failures() {
    QFETCH(QString, shortcut);
    QFETCH(bool, taken);
    QFETCH(QString, error);
    QFETCH(QStringList, operations);
    ShortcutHost host;
    if (taken)
      host.taken << shortcut;
    Client client(&host);
    client.pushToTalk(shortcut);
    client.service()->start();
    QCOMPARE(client.status(), QStringLiteral("error"));
    QCOMPARE(client.error(), error);
    QCOMPARE(host.operations(), operations);
    // A failed registration closes the microphone once, so it cannot stay open with no key to
    // control it.
    QCOMPARE(client.microphone, QList<bool>({false}));
    QVERIFY(client.service()->registeredShortcut().isEmpty());
  }

  void aBurstOfChangesEndsWithTheLastShortcut() {
    ShortcutHost host;
    // With the answers held, the first register is still out when the three changes below arrive.
    host.holding = true;
    Client client(&host);
    client.pushToTalk(QStringLiteral("Alt+Shift+V"));
    client.service()->start();
    QVERIFY(client.service()->isSyncing());
    client.settings()->setPushToTalkShortcut(QStringLiteral("Alt+K"));
    client.settings()->setPushToTalkShortcut(QStringLiteral("Alt+L"));
    client.settings()->setPushToTalkShortcut(QStringLiteral("Alt+M"));
    // Created while the run is already under way. The count of 1 shows that the changes joined
    // that run and did not each start their own.
    QSignalSpy synced(client.service(), &PushToTalkService::synced);
    // Each release() answers only what is held at that moment. The service's next call is held
    // again, so the loop goes on until the run has no more calls to make.
    while (client.service()->isSyncing())
      host.release();
    QCOMPARE(synced.count(), 1);
    // Alt+K and Alt+L never reach the host: the run finishes with Alt+Shift+V, gives it back and
    // goes straight to the last setting, Alt+M.
    QCOMPARE(host.operations(),
             QStringList({"register Alt+Shift+V", "is_registered Alt+Shift+V", "unregister Alt+Shift+V",
                          "register Alt+M", "is_registered Alt+M"}));
    QCOMPARE(host.registered, QSet<QString>({"Alt+M"}));
    QCOMPARE(client.status(), QStringLiteral("registered"));
  }

  void modeChangesAndReset() {
    ShortcutHost host;
    Client client(&host);
    client.pushToTalk(QStringLiteral("Alt+K"));
    client.service()->start();
    QCOMPARE(client.status(), QStringLiteral("registered"));

    client.microphone.clear();
    // Leaving push-to-talk gives the shortcut back and closes the microphone once, without a call
    // to stop().
    client.settings()->setVoiceActivationMode(QStringLiteral("open-mic"));
    QCOMPARE(client.status(), QStringLiteral("idle"));
    QVERIFY(host.registered.isEmpty());
    QCOMPARE(client.microphone, QList<bool>({false}));

    // Back to push-to-talk after a refusal: "Use default" tries again even when the text is unchanged.
    client.settings()->setPushToTalkShortcut(QStringLiteral("Alt+Shift+V"));
    host.taken << QStringLiteral("Alt+Shift+V");
    client.settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
    QCOMPARE(client.status(), QStringLiteral("error"));
    // The shortcut is free again, but the setting does not change by that; the retry has to come
    // from the reset.
    host.taken.clear();
    client.service()->resetPushToTalkShortcut();
    QCOMPARE(client.status(), QStringLiteral("registered"));
    QCOMPARE(client.service()->registeredShortcut(), QStringLiteral("Alt+Shift+V"));
  }

  // The host carries out register as the call arrives, so the shortcut is taken there although the
  // service has no answer yet. Stopping must still give it back, and the late success must not
  // turn the status to "registered" or lead to is_registered.
  void stopDuringARunIgnoresItsAnswers() {
    ShortcutHost host;
    host.holding = true;
    Client client(&host);
    client.pushToTalk(QStringLiteral("Alt+Shift+V"));
    client.service()->start();
    client.service()->stop();
    host.release();
    // A second round for a call that is made only after the first answer; with nothing held,
    // release() does nothing.
    host.release();
    QCOMPARE(client.status(), QStringLiteral("idle"));
    QVERIFY(client.service()->registeredShortcut().isEmpty());
    QCOMPARE(host.operations(), QStringList({"register Alt+Shift+V", "unregister Alt+Shift+V"}));
    QVERIFY(host.registered.isEmpty());
  }
};

QTEST_GUILESS_MAIN(PushToTalkTest)
#include "tst_push_to_talk.moc"
