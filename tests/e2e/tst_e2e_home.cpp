// Two real client processes, chen and dana, meet in the home space: chen finds dana and sends a friend
// request, dana accepts it and her direct conversation with chen opens; chen's first message to his new
// friend creates the conversation; messages flow both ways live; chen calls, dana gets the toast and
// joins, and both show two people in the call. Driven through the accessibility bus and xdotool.
#include "VoiceDesktop.h"

#include <QGuiApplication>
#include <QtTest>

#include <cstdio>

using namespace murmela::testing;

class HomeClients : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};
  VoiceDesktop m_desktop{m_service};

  QString output(Client& client) { return client.name + ": " + drainOutput(client); }

  static bool raise(const Client& client) { return bringToFront(mainWindowOf(client.pid())); }

  // Clicks the control once it shows, after raising the client's window.
  bool press(Client& client, const QString& role, const QString& pattern, int dx = -1) {
    const auto control = waitForControl(client.pid(), role, pattern);
    if (!control) {
      qWarning().noquote() << "[e2e] no" << role << pattern << "\n" << output(client);
      return false;
    }
    return raise(client) && click(*control, dx);
  }

  // Types into the field named so, replacing what it held.
  bool typeInto(Client& client, const QString& field, const QString& text) {
    return press(client, "text", field, 20) && pressKey("ctrl+a") && typeText(text);
  }

  QString userId(const QString& username) const {
    return m_service.sql("SELECT id FROM users WHERE username = ?", {username}).toString();
  }

  // Waits up to 30 s for the query to find a row.
  QString stored(const QString& query, const QVariantList& binds) const {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
      const QString value = m_service.sql(query, binds).toString();
      if (!value.isEmpty())
        return value;
      QTest::qWait(100);
    }
    return {};
  }

private Q_SLOTS:
  void initTestCase() {
    m_service.enableMedia();
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    QVERIFY2(run("pactl", {"info"}).exitCode == 0, "no PulseAudio: run through scripts/test");
  }

  void chenBefriendsDanaTheyChatAndCall() {
    Pulse pulse;
    Client chen{"chen", "e2e_chen_mic", "e2e_chen_speakers", 440, nullptr, {}};
    Client dana{"dana", "e2e_dana_mic", "e2e_dana_speakers", 1000, nullptr, {}};
    for (const Client* c : {&chen, &dana})
      QVERIFY(addDevices(pulse, *c));
    StopClients stop{{&chen, &dana}};
    QVERIFY2(m_desktop.start(chen), qPrintable(output(chen)));
    QVERIFY2(m_desktop.start(dana), qPrintable(output(dana)));
    const QString chenId = userId("chen"), danaId = userId("dana");
    for (Client* c : {&chen, &dana})
      QVERIFY(press(*c, "push button", "^Murmela home space$"));

    // Chen finds dana and asks.
    QVERIFY(typeInto(chen, "^Search people$", "dana"));
    QVERIFY(press(chen, "push button", "^Add friend$"));
    QVERIFY2(
        !stored(
             "SELECT id FROM friendships WHERE requester_id = ? AND addressee_id = ? AND status = 'pending'",
             {chenId, danaId})
             .isEmpty(),
        "the friend request was not stored");

    // Dana accepts in her contact panel; her direct conversation with chen opens as a draft.
    QVERIFY(press(dana, "push button", "^Accept$"));
    QVERIFY2(waitForControl(dana.pid(), "text", "^Start a chat with @chen$"), qPrintable(output(dana)));

    // Chen's search shows the new friend; his first message creates the conversation and fills it.
    QVERIFY(typeInto(chen, "^Search people$", "dana"));
    QVERIFY(press(chen, "push button", "^Start a conversation$"));
    QVERIFY(typeInto(chen, "^Start a chat with @dana$", "Hello Dana, welcome!"));
    QVERIFY(pressKey("Return"));
    const QString conversation = stored(
        "SELECT m.conversation_id FROM conversation_messages m WHERE m.author_id = ? AND m.content = ?",
        {chenId, "Hello Dana, welcome!"});
    QVERIFY2(!conversation.isEmpty(), qPrintable(output(chen)));
    QVERIFY2(waitForControl(chen.pid(), "text", "^Send a message to @dana$"), qPrintable(output(chen)));
    QVERIFY2(waitForControl(chen.pid(), "list item", "^Chen Wei: Hello Dana, welcome!$"),
             qPrintable(output(chen)));

    // Live both ways.
    QVERIFY2(waitForControl(dana.pid(), "list item", "^Chen Wei: Hello Dana, welcome!$"),
             qPrintable(output(dana)));
    QVERIFY(typeInto(dana, "^Send a message to @chen$", "Thanks Chen!"));
    QVERIFY(pressKey("Return"));
    QVERIFY2(waitForControl(chen.pid(), "list item", "^Dana: Thanks Chen!$"), qPrintable(output(chen)));

    // Chen calls; dana is told and joins; both count two in the call.
    QVERIFY(press(chen, "push button", "^Call$"));
    QVERIFY2(waitForControl(dana.pid(), "*", "Chen Wei is inviting you to voice chat"),
             qPrintable(output(dana)));
    QVERIFY(press(dana, "push button", "^Join$"));
    for (Client* c : {&chen, &dana})
      QVERIFY2(waitForControl(c->pid(), "*", "^In voice 2$"), qPrintable(output(*c)));
    std::printf("[e2e] chen and dana befriended, chatted in %s and share a call\n", qPrintable(conversation));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts("needs a desktop session with a display (run through scripts/test)");
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  HomeClients test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_home.moc"
