// Two real client processes, chen and dana, who do not know each other, meet in the home space: chen finds
// dana and sends a friend request, dana accepts and her direct line to chen opens; chen's first message
// starts the conversation, which dana sees live where she waits, and her answer reaches him; chen calls,
// dana gets the invitation, joins, and both show two people in voice. Controls are found on the
// accessibility bus and driven with xdotool, as a user drives them.
#include "VoiceDesktop.h"

#include <QGuiApplication>
#include <QtTest>

#include <cstdio>

using namespace murmela::testing;

namespace {

// Raises the client's window, then finds and clicks the control.
bool press(Client& client, const QString& role, const QString& pattern, int timeoutMs = 30000) {
  const QString window = mainWindowOf(client.pid());
  if (window.isEmpty() || !bringToFront(window))
    return false;
  const auto control = waitForControl(client.pid(), role, pattern, timeoutMs);
  return control && click(*control);
}

// Clicks the field, replaces what it holds with the text, and optionally sends it with Return.
bool typeInto(Client& client, const QString& role, const QString& pattern, const QString& text,
              bool send = false) {
  return press(client, role, pattern) && pressKey("ctrl+a") && typeText(text) &&
         (!send || pressKey("Return"));
}

// Turns the wheel where the control first showed until the other control shows (clipped rows are not
// showing).
bool scrollUntil(Client& client, const QString& overRole, const QString& overPattern, const QString& role,
                 const QString& pattern) {
  if (!bringToFront(mainWindowOf(client.pid())))
    return false;
  const auto area = waitForControl(client.pid(), overRole, overPattern);
  if (!area)
    return false;
  const QStringList at{QString::number(area->center().x()), QString::number(area->center().y())};
  for (int turn = 0; turn < 12; ++turn) {
    if (probe(client.pid(), role, pattern))
      return true;
    xdotool(QStringList{"mousemove", "--sync"} + at + QStringList{"click", "5", "click", "5", "click", "5"});
  }
  return probe(client.pid(), role, pattern).has_value();
}

} // namespace

class HomeClients : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};
  VoiceDesktop m_desktop{m_service};

  QString output(Client& client) { return client.name + ": " + drainOutput(client); }

private Q_SLOTS:
  void initTestCase() {
    m_service.enableMedia();
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    QVERIFY2(run("pactl", {"info"}).exitCode == 0, "no PulseAudio: run through scripts/test");
    QVERIFY2(run("/usr/bin/python3", {"-c", "import pyatspi"}).exitCode == 0,
             "python3-pyatspi is missing: run scripts/setup");
  }

  void strangersBecomeFriendsChatAndCall() {
    Pulse pulse;
    Client chen{"chen", "e2e_chen_mic", "e2e_chen_speakers", 440, nullptr, {}};
    Client dana{"dana", "e2e_dana_mic", "e2e_dana_speakers", 1000, nullptr, {}};
    for (const Client* c : {&chen, &dana})
      QVERIFY(addDevices(pulse, *c));
    StopClients stop{{&chen, &dana}};
    QVERIFY2(m_desktop.start(chen), qPrintable(output(chen)));
    QVERIFY2(m_desktop.start(dana), qPrintable(output(dana)));
    for (Client* c : {&chen, &dana})
      QVERIFY2(press(*c, "push button", "^Murmela home space$"), qPrintable(output(*c)));

    // Chen finds dana and asks her to be friends.
    QVERIFY2(typeInto(chen, "text", "^Search people$", "dana"), qPrintable(output(chen)));
    QVERIFY2(waitForControl(chen.pid(), "list item", "^Dana$"), qPrintable(output(chen)));
    QVERIFY2(press(chen, "push button", "^Add friend$"), qPrintable(output(chen)));
    QVERIFY2(waitForControl(chen.pid(), "push button", "^Withdraw$"), qPrintable(output(chen)));

    // Dana accepts; her direct line to chen opens as a draft.
    QVERIFY2(scrollUntil(dana, "*", "^Friends and groups$", "push button", "^Accept$"),
             qPrintable(output(dana)));
    QVERIFY2(press(dana, "push button", "^Accept$"), qPrintable(output(dana)));
    QVERIFY2(waitForControl(dana.pid(), "text", "^Start a chat with @chen$"), qPrintable(output(dana)));

    // Chen, now her friend, opens his draft to her and writes first: the conversation starts.
    QVERIFY2(typeInto(chen, "text", "^Search people$", "dana"), qPrintable(output(chen)));
    QVERIFY2(press(chen, "push button", "^Start a conversation$"), qPrintable(output(chen)));
    QVERIFY2(typeInto(chen, "text", "^Start a chat with @dana$", "Hello Dana, welcome!", true),
             qPrintable(output(chen)));
    QVERIFY2(waitForControl(chen.pid(), "text", "^Send a message to @dana$"), qPrintable(output(chen)));
    QVERIFY2(waitForControl(chen.pid(), "list item", "^Chen Wei: Hello Dana, welcome!$"),
             qPrintable(output(chen)));

    // Dana, still on her draft, sees it arrive and answers.
    QVERIFY2(waitForControl(dana.pid(), "list item", "^Chen Wei: Hello Dana, welcome!$"),
             qPrintable(output(dana)));
    QVERIFY2(typeInto(dana, "text", "^Send a message to @chen$", "Thanks Chen, glad to be here", true),
             qPrintable(output(dana)));
    QVERIFY2(waitForControl(chen.pid(), "list item", "^Dana: Thanks Chen, glad to be here$"),
             qPrintable(output(chen)));

    // Chen calls; dana is invited, joins, and both count two in voice.
    ControlWatch invitation(dana.pid(), "*", "^Chen Wei is inviting you to voice chat");
    QVERIFY2(press(chen, "push button", "^Call$"), qPrintable(output(chen)));
    QVERIFY2(invitation.seen(), qPrintable(output(dana)));
    QVERIFY2(press(dana, "push button", "^Join$"), qPrintable(output(dana)));
    for (Client* c : {&chen, &dana})
      QVERIFY2(waitForControl(c->pid(), "label", "^In voice 2$"), qPrintable(output(*c)));
    std::printf("[e2e] chen and dana met, chatted and share a call\n");

    QCOMPARE(chen.process->state(), QProcess::Running);
    QCOMPARE(dana.process->state(), QProcess::Running);
  }
};

int main(int argc, char** argv) {
  // Two programs, a media service and the accessibility bus: one pass takes minutes under load.
  if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
    qputenv("QTEST_FUNCTION_TIMEOUT", "540000");
  return runOnDesktop<HomeClients>(argc, argv);
}

#include "tst_e2e_home.moc"
