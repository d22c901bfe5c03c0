// Two real client processes, ada and bruno, signed in on one X display, chat live in #general: ada
// mentions bruno, bruno answers her message with a reply, a mention and a pasted picture, and each window
// shows what the other wrote. Controls are found on the accessibility bus (ui_probe.py), as a screen reader
// finds them, and driven with xdotool, as a user drives them; a screenshot of each window is saved.
#include "DesktopDriver.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <optional>

using namespace murmela::testing;

namespace {

bool hover(const QRect& rect, int dx) {
  return xdotool({"mousemove", "--sync", QString::number(rect.x() + dx), QString::number(rect.center().y())})
             .exitCode == 0;
}

// Types up to the start of a name after "@", takes the first suggestion, types the rest and sends.
bool sendWithMention(qint64 pid, const QString& upToName, const QString& rest) {
  return typeText(upToName) && waitForControl(pid, "list", "^Etiketleme önerileri$") && pressKey("Tab") &&
         typeText(rest) && pressKey("Return");
}

// A picture worth recognising in the screenshots.
QImage meetupPicture() {
  QImage image(320, 180, QImage::Format_RGB32);
  QLinearGradient sky(0, 0, 0, 180);
  sky.setColorAt(0, QColor(0x2b, 0x4c, 0x9a));
  sky.setColorAt(1, QColor(0xf2, 0x9e, 0x4c));
  QPainter painter(&image);
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0xff, 0xe0, 0x8a));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(230, 70), 32, 32);
  painter.setBrush(QColor(0x1d, 0x23, 0x2f));
  painter.drawPolygon(QPolygon({QPoint(0, 180), QPoint(90, 90), QPoint(170, 180)}));
  painter.drawPolygon(QPolygon({QPoint(120, 180), QPoint(220, 110), QPoint(320, 180)}));
  return image;
}

struct ClientWindow {
  QString name;
  std::unique_ptr<QProcess> process;
  QString window;
  qint64 pid() const { return process->processId(); }
};

} // namespace

class TwoClients : public QObject {
  Q_OBJECT

  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};
  QTemporaryDir m_homes;

  QString signIn(ServiceClient& api, const QString& username, QString* userId) {
    const QString password = qEnvironmentVariable("MURMELA_DEMO_PASSWORD", QStringLiteral("murmela-demo"));
    const Reply login =
        api.post("/api/auth/login", QJsonObject{{"identifier", username}, {"password", password}});
    const QString token = login.object().value("accessToken").toString();
    *userId = login.object().value("user").toObject().value("id").toString();
    if (userId->isEmpty())
      *userId = m_service.sql("SELECT id FROM users WHERE username = ?", {username}).toString();
    return api.post("/api/auth/handoff", QJsonObject{}, token).object().value("code").toString();
  }

  // Starts the program with a sign-in link in a home of its own and waits for its composer.
  bool start(ClientWindow& client, const QString& handoffCode) {
    const QString home = m_homes.filePath(client.name);
    QDir(home).mkpath("runtime");
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("LANG", "en_US.UTF-8");
    client.process = std::make_unique<QProcess>();
    client.process->setProcessEnvironment(env);
    client.process->setProcessChannelMode(QProcess::MergedChannels);
    client.process->start(QStringLiteral(MURMELA_PROGRAM),
                          {QStringLiteral("--service-url"), m_service.baseUrl().toString(),
                           QStringLiteral("murmela://auth?code=") + handoffCode});
    if (!client.process->waitForStarted())
      return false;
    if (!waitForControl(client.pid(), "text", "^Send a message to #general$", 60000))
      return false;
    client.window = mainWindowOf(client.pid());
    return !client.window.isEmpty();
  }

  // The id the query finds once the service has stored the message, or empty after 30 s.
  QString storedMessage(const QString& query, const QVariantList& binds) const {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
      const QString id = m_service.sql(query, binds).toString();
      if (!id.isEmpty())
        return id;
      QTest::qWait(100);
    }
    return {};
  }

  QString output(const ClientWindow& client) const {
    return client.name + ": " + QString::fromUtf8(client.process->readAll());
  }

  bool screenshot(const ClientWindow& client) {
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    const QString file = QStringLiteral(SCREENSHOT_DIR "/two-clients-%1.png").arg(client.name);
    if (!bringToFront(client.window) || run("import", {"-window", client.window, file}).exitCode != 0)
      return false;
    std::printf("[e2e] %s\n", qPrintable(file));
    return true;
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    QVERIFY2(xdotool({"version"}).exitCode == 0, "xdotool is missing: run scripts/setup");
    const Output pyatspi = run("/usr/bin/python3", {"-c", "import pyatspi"});
    QVERIFY2(pyatspi.exitCode == 0,
             qPrintable("python3-pyatspi is missing (run scripts/setup): " + pyatspi.text()));
  }

  void adaAndBrunoChatWithAReplyAMentionAndAPicture() {
    ServiceClient api(m_service.baseUrl());
    QString adaId, brunoId;
    const QString adaCode = signIn(api, "ada", &adaId);
    const QString brunoCode = signIn(api, "bruno", &brunoId);
    QVERIFY(!adaCode.isEmpty() && !brunoCode.isEmpty() && !adaId.isEmpty() && !brunoId.isEmpty());

    ClientWindow ada{"ada", nullptr, {}};
    ClientWindow bruno{"bruno", nullptr, {}};
    const auto stop = qScopeGuard([&] {
      for (ClientWindow* client : {&ada, &bruno}) {
        if (client->process) {
          client->process->kill();
          client->process->waitForFinished();
        }
      }
    });
    QVERIFY2(start(ada, adaCode), qPrintable(output(ada)));
    QVERIFY2(start(bruno, brunoCode), qPrintable(output(bruno)));

    // Buttons drawn as icons alone still carry their names for a screen reader.
    for (const char* name : {"^Küçült$", "^Büyüt$", "^Kapat$", "^Attach file$", "^Add GIF$", "^Send$"})
      QVERIFY2(probe(ada.pid(), "push button", QString::fromUtf8(name)), name);

    // Ada mentions bruno, picked from the suggestions.
    QVERIFY(bringToFront(ada.window));
    const auto adaField = probe(ada.pid(), "text", "^Send a message to #general$");
    QVERIFY(adaField && click(*adaField, 20));
    QVERIFY2(sendWithMention(ada.pid(), "Hi @Bru", "could you share the photo from the meetup?"),
             "no mention suggestions");
    const QString question =
        storedMessage("SELECT id FROM messages WHERE author_id = ? AND content = ?",
                      {adaId, "Hi <@" + brunoId + "> could you share the photo from the meetup?"});
    QVERIFY2(!question.isEmpty(), "ada's message was not stored");

    // Bruno's window shows it as it arrives; he answers it.
    const auto questionRow =
        waitForControl(bruno.pid(), "list item", "^Ada Lovelace: Hi @Bruno could you share the photo");
    QVERIFY2(questionRow, "ada's message did not reach bruno's window");
    QVERIFY(bringToFront(bruno.window));
    QVERIFY(hover(*questionRow, 120));
    const auto reply = waitForControl(bruno.pid(), "push button", "^Reply$", 10000);
    QVERIFY2(reply, "no reply action on the hovered message");
    QVERIFY(click(*reply));
    QVERIFY2(waitForControl(bruno.pid(), "push button", "^Cancel reply$", 10000), "no reply bar");

    const auto brunoField = probe(bruno.pid(), "text", "^Send a message to #general$");
    QVERIFY(brunoField && click(*brunoField, 20));
    QGuiApplication::clipboard()->setImage(meetupPicture());
    QVERIFY(pressKey("ctrl+v"));
    QVERIFY2(waitForControl(bruno.pid(), "push button", "^Remove attachment$", 15000),
             "the pasted picture did not become an attachment");
    QVERIFY2(sendWithMention(bruno.pid(), "Here you go @Ad", "it was a great night"),
             "no mention suggestions");
    const QString answer =
        storedMessage("SELECT id FROM messages WHERE author_id = ? AND reply_to_id = ? AND content = ?",
                      {brunoId, question, "Here you go <@" + adaId + "> it was a great night"});
    QVERIFY2(!answer.isEmpty(), "bruno's answer was not stored as a reply");
    QCOMPARE(m_service.sql("SELECT content_type FROM attachments WHERE message_id = ?", {answer}).toString(),
             QStringLiteral("image/png"));

    // Ada sees the answer with its picture, bruno sees his own message delivered.
    QVERIFY2(
        waitForControl(ada.pid(), "list item", "^Bruno: Here you go @Ada Lovelace it was a great night$"),
        "bruno's answer did not reach ada's window");
    QVERIFY2(waitForControl(ada.pid(), "push button", "^Preview image "), "the picture is not shown to ada");
    QVERIFY(waitForControl(bruno.pid(), "list item", "^Bruno: Here you go @Ada Lovelace"));
    QVERIFY2(!probe(bruno.pid(), "push button", "^Cancel reply$"), "the reply bar stayed after sending");

    // The thumbnails load on their own after the rows appear; give them a moment for the pictures.
    QTest::qWait(1500);
    QVERIFY(screenshot(ada));
    QVERIFY(screenshot(bruno));
    QCOMPARE(ada.process->state(), QProcess::Running);
    QCOMPARE(bruno.process->state(), QProcess::Running);
  }
};

int main(int argc, char** argv) {
  return runOnDesktop<TwoClients>(argc, argv);
}

#include "tst_e2e_two_clients.moc"
