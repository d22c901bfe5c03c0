// The real program: started with a sign-in handoff link it signs in; a murmela://invite link given to a
// second process reaches it over the local socket, the second process ends, and the running one joins.
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela::testing;

namespace {
bool serverListHas(ServiceClient& api, const QString& token, const QString& name) {
  for (const QJsonValue& server : api.get("/api/servers", token).array()) {
    if (server.toObject().value("name").toString() == name)
      return true;
  }
  return false;
}
} // namespace

class DeepLinkEndToEnd : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void inviteLinkFromASecondProcessJoinsInTheRunningOne() {
    ServiceProcess service({QStringLiteral("--seed"), QStringLiteral("demo")});
    QVERIFY2(service.start(), qPrintable(service.output()));
    ServiceClient api(service.baseUrl());
    const Account newcomer = api.registerUser(QStringLiteral("newcomer"));
    QVERIFY(!newcomer.accessToken.isEmpty());
    QVERIFY(!serverListHas(api, newcomer.accessToken, QStringLiteral("Murmela Lounge")));
    const QString handoff =
        api.post("/api/auth/handoff", QJsonObject{}, newcomer.accessToken).object().value("code").toString();
    QVERIFY(!handoff.isEmpty());

    // A home of its own: storage, settings and the per-user runtime folder that holds the socket.
    QTemporaryDir home;
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    const QStringList serviceArgs{QStringLiteral("--service-url"), service.baseUrl().toString()};

    QProcess running;
    running.setProcessEnvironment(env);
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(QStringLiteral(MURMELA_PROGRAM),
                  serviceArgs + QStringList{QStringLiteral("murmela://auth?code=") + handoff});
    QVERIFY(running.waitForStarted());
    const auto cleanup = qScopeGuard([&] {
      running.kill();
      running.waitForFinished();
    });
    // Signed in once the handoff code has been exchanged; listening once the socket exists.
    QTRY_VERIFY_WITH_TIMEOUT(
        !service.sql("SELECT used_at FROM handoff_codes WHERE used_at IS NOT NULL").isNull(), 20000);
    const QString socket = home.filePath("runtime/com.plomi.murmela.beta.links");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(MURMELA_PROGRAM),
                 serviceArgs + QStringList{QStringLiteral("murmela://invite/lounge-demo")});
    QVERIFY(second.waitForFinished(20000));
    const QString secondOutput = QString::fromUtf8(second.readAll());
    QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, qPrintable(secondOutput));
    QVERIFY2(secondOutput.contains("link handed to the running Murmela"), qPrintable(secondOutput));

    QTRY_VERIFY2_WITH_TIMEOUT(serverListHas(api, newcomer.accessToken, QStringLiteral("Murmela Lounge")),
                              qPrintable(QString::fromUtf8(running.readAll())), 20000);
    QCOMPARE(running.state(), QProcess::Running);
  }
};

QTEST_GUILESS_MAIN(DeepLinkEndToEnd)
#include "tst_e2e_deep_link.moc"
