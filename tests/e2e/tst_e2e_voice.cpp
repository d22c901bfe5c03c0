// Two real client processes, ada and bruno, join the same voice channel by clicking its row, found on the
// accessibility bus as a screen reader finds it. Each has a microphone of its own (PulseAudio sine sources
// of different pitch) and speakers of its own (null sinks): each sidebar lists both, and so does that of a
// third client who stays out; each client's speakers carry the other's tone and not its own, and a server
// mute set and lifted mid-call stops and restores bruno's tone at ada's, as do bruno's own mute button and
// ada's deafen button in their docks.
#include "VoiceDesktop.h"

#include <QGuiApplication>
#include <QtTest>

#include <cstdio>

using namespace murmela::testing;

class VoiceClients : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};
  VoiceDesktop m_desktop{m_service};

  bool start(Client& client) { return m_desktop.start(client); }

  QString output(Client& client) { return client.name + ": " + drainOutput(client); }

private Q_SLOTS:
  void initTestCase() {
    m_service.enableMedia();
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    QVERIFY2(run("pactl", {"info"}).exitCode == 0, "no PulseAudio: run through scripts/test");
  }

  void twoClientsJoinByClickingAndHearEachOther() {
    Pulse pulse;
    Client ada{"ada", "e2e_ada_mic", "e2e_ada_speakers", 440, nullptr, {}};
    Client bruno{"bruno", "e2e_bruno_mic", "e2e_bruno_speakers", 1000, nullptr, {}};
    // Chen stays out of the call and only watches the sidebar.
    Client chen{"chen", "e2e_chen_mic", "e2e_chen_speakers", 700, nullptr, {}};
    for (const Client* c : {&ada, &bruno, &chen})
      QVERIFY(addDevices(pulse, *c));
    StopClients stop{{&ada, &bruno, &chen}};
    QVERIFY2(start(ada), qPrintable(output(ada)));
    QVERIFY2(start(bruno), qPrintable(output(bruno)));
    QVERIFY2(start(chen), qPrintable(output(chen)));

    for (Client* c : {&ada, &bruno}) {
      const auto row = waitForControl(c->pid(), "push button", "^Quiet Room$");
      QVERIFY2(row, qPrintable(c->name + " has no voice channel row"));
      xdotool({"search", "--all", "--pid", QString::number(c->pid()), "--name", "^Murmela$", "windowraise"});
      QVERIFY(click(*row));
      // Joined: the own entry is listed under the channel.
      QVERIFY2(waitForControl(c->pid(), "list item", c->name == "ada" ? "^Ada Lovelace$" : "^Bruno$"),
               qPrintable(output(*c)));
    }
    // Every sidebar lists both, also that of a member who did not join.
    for (Client* c : {&ada, &bruno, &chen}) {
      QVERIFY2(waitForControl(c->pid(), "list item", "^Ada Lovelace$"), qPrintable(output(*c)));
      QVERIFY2(waitForControl(c->pid(), "list item", "^Bruno$"), qPrintable(output(*c)));
    }

    // Each hears the other's tone, and not its own.
    for (Client* c : {&ada, &bruno}) {
      const Client& other = c == &ada ? bruno : ada;
      const Heard heard = listen(*c, other.pitch, [](double level) { return level > 0.02; });
      std::printf("[e2e] %s hears %.0f Hz at %.3f, its own %.0f Hz at %.3f\n", qPrintable(c->name),
                  other.pitch, heard.level, c->pitch, toneLevel(heard.pcm, c->pitch));
      QVERIFY2(heard.level > 0.02, qPrintable(output(*c)));
      QVERIFY(toneLevel(heard.pcm, c->pitch) < heard.level / 10);
    }

    // The owner server-mutes bruno mid-call: ada stops hearing him; lifted, he is heard again.
    ServiceClient api(m_service.baseUrl());
    const QString password = qEnvironmentVariable("MURMELA_DEMO_PASSWORD", QStringLiteral("murmela-demo"));
    const QString owner =
        api.post("/api/auth/login", QJsonObject{{"identifier", "ada"}, {"password", password}})
            .object()
            .value("accessToken")
            .toString();
    const QString lounge = m_service.sql("SELECT id FROM servers WHERE name = 'Murmela Lounge'").toString();
    const QString brunoId = m_service.sql("SELECT id FROM users WHERE username = 'bruno'").toString();
    const QString mutePath = "/api/servers/" + lounge + "/members/" + brunoId + "/mute";
    QCOMPARE(api.request("PUT", mutePath, QJsonObject{{"isMuted", true}}, owner).status, 204);
    const Heard muted = listen(ada, bruno.pitch, [](double level) { return level < 0.002; });
    std::printf("[e2e] bruno server-muted: ada hears %.0f Hz at %.4f\n", bruno.pitch, muted.level);
    QVERIFY2(muted.level < 0.002, qPrintable(output(bruno)));
    QCOMPARE(api.request("PUT", mutePath, QJsonObject{{"isMuted", false}}, owner).status, 204);
    const Heard lifted = listen(ada, bruno.pitch, [](double level) { return level > 0.02; });
    std::printf("[e2e] mute lifted: ada hears %.0f Hz at %.3f\n", bruno.pitch, lifted.level);
    QVERIFY2(lifted.level > 0.02, qPrintable(output(bruno)));

    // Bruno mutes himself with the dock's button, then unmutes: ada stops hearing him, then hears him again.
    xdotool({"search", "--all", "--pid", QString::number(bruno.pid()), "--name", "^Murmela$", "windowraise"});
    const auto mute = waitForControl(bruno.pid(), "push button", "^Mikrofonu kapat$");
    QVERIFY2(mute && click(*mute), qPrintable(output(bruno)));
    const Heard selfMuted = listen(ada, bruno.pitch, [](double level) { return level < 0.002; });
    std::printf("[e2e] bruno muted himself: ada hears %.0f Hz at %.4f\n", bruno.pitch, selfMuted.level);
    QVERIFY2(selfMuted.level < 0.002, qPrintable(output(bruno)));
    const auto unmute = waitForControl(bruno.pid(), "push button", "^Mikrofonu aç$");
    QVERIFY2(unmute && click(*unmute), qPrintable(output(bruno)));
    const Heard unmuted = listen(ada, bruno.pitch, [](double level) { return level > 0.02; });
    std::printf("[e2e] bruno unmuted: ada hears %.0f Hz at %.3f\n", bruno.pitch, unmuted.level);
    QVERIFY2(unmuted.level > 0.02, qPrintable(output(bruno)));

    // Ada deafens herself: her speakers go quiet while bruno still talks; undeafened, he is back.
    xdotool({"search", "--all", "--pid", QString::number(ada.pid()), "--name", "^Murmela$", "windowraise"});
    const auto deafen = waitForControl(ada.pid(), "push button", "^Sesi kapat$");
    QVERIFY2(deafen && click(*deafen), qPrintable(output(ada)));
    const Heard deafened = listen(ada, bruno.pitch, [](double level) { return level < 0.002; });
    std::printf("[e2e] ada deafened: she hears %.0f Hz at %.4f\n", bruno.pitch, deafened.level);
    QVERIFY2(deafened.level < 0.002, qPrintable(output(ada)));
    const auto undeafen = waitForControl(ada.pid(), "push button", "^Sesi aç$");
    QVERIFY2(undeafen && click(*undeafen), qPrintable(output(ada)));
    const Heard hearing = listen(ada, bruno.pitch, [](double level) { return level > 0.02; });
    std::printf("[e2e] ada undeafened: she hears %.0f Hz at %.3f\n", bruno.pitch, hearing.level);
    QVERIFY2(hearing.level > 0.02, qPrintable(output(ada)));

    QCOMPARE(ada.process->state(), QProcess::Running);
    QCOMPARE(bruno.process->state(), QProcess::Running);
  }
};

int main(int argc, char** argv) {
  return runOnDesktop<VoiceClients>(argc, argv);
}

#include "tst_e2e_voice.moc"
