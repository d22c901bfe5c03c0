/*
 * Runs the service, and on request Janus, as child processes that share one temporary data dir.
 * With media enabled the order in start() matters: a port is picked, the service writes the Janus
 * config in a one-off run, Janus starts, then the service starts with that port, and last the
 * gateway is polled until it has reached Janus. The service's own address is read from its
 * standard output. sql() and runOnce() work on the same data dir beside the running service.
 */
#include "ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

#include <sys/resource.h>

namespace murmela::testing {

ServiceProcess::ServiceProcess(QStringList extraArguments) : m_extra(std::move(extraArguments)) {}

// Stopping here means both processes are gone before the member destructors remove the temporary
// dir.
ServiceProcess::~ServiceProcess() {
  stop();
}

bool ServiceProcess::start(int timeoutMs) {
  m_output.clear();
  m_process = std::make_unique<QProcess>();
  // The service logs to stderr; it shows up in the test output.
  m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString program = qEnvironmentVariableIsSet("MURMELA_SERVICE_BIN")
                              ? qEnvironmentVariable("MURMELA_SERVICE_BIN")
                              : QStringLiteral(MURMELA_SERVICE_EXECUTABLE);
  // Port 0 lets the system pick a free one, so test programs can run side by side; the real port
  // is known only from the "listening on" line. It may differ after restart(), so read baseUrl()
  // again.
  QStringList args{"--listen", "127.0.0.1:0",           "--data-dir", m_dataDir.path(), "--argon2-opslimit",
                   "1",        "--argon2-memlimit-kib", "8"};
  if (m_media) {
    if (!startJanus(timeoutMs))
      return false;
    args << "--janus-port" << QString::number(m_janusPort);
  }
  m_process->start(program, args + m_extra);
  if (!m_process->waitForStarted(timeoutMs))
    return false;
  static const QRegularExpression ready(QStringLiteral("listening on (http://\\S+)"));
  QSignalSpy output(m_process.get(), &QProcess::readyReadStandardOutput);
  QSignalSpy finished(m_process.get(), &QProcess::finished);
  while (true) {
    // Read before the first wait: output that is already buffered would not raise
    // readyReadStandardOutput again.
    m_output += QString::fromUtf8(m_process->readAllStandardOutput());
    const auto match = ready.match(m_output);
    if (match.hasMatch()) {
      m_baseUrl = QUrl(match.captured(1));
      return !m_media || waitForMediaGateway(timeoutMs);
    }
    // The timeout counts for each wait anew, so it limits silence between outputs and not the
    // whole start.
    if (!finished.isEmpty() || !output.wait(timeoutMs)) {
      m_output += QString::fromUtf8(m_process->readAllStandardError());
      qWarning().noquote() << "[test] service did not start:" << m_output;
      return false;
    }
  }
}

QVariant ServiceProcess::sql(const QString& statement, const QVariantList& binds) const {
  QVariant result;
  // Connection names are global to the process, and adding one that exists would replace it, hence
  // a unique name for each call.
  const QString name = QStringLiteral("test-sql-") + QUuid::createUuid().toString();
  {
    // This inner scope destroys the query and the database handle before removeDatabase, which
    // otherwise warns that the connection is still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_dataDir.path() + QStringLiteral("/murmela.sqlite"));
    if (db.open()) {
      QSqlQuery q(db);
      q.prepare(statement);
      // Binds are positional: the first value goes to the first '?' of the statement.
      for (const QVariant& b : binds)
        q.addBindValue(b);
      if (!q.exec())
        qWarning().noquote() << "[test] sql failed:" << q.lastError().text();
      else if (q.next())
        result = q.value(0);
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return result;
}

int ServiceProcess::runOnce(const QStringList& arguments) const {
  const QString program = qEnvironmentVariableIsSet("MURMELA_SERVICE_BIN")
                              ? qEnvironmentVariable("MURMELA_SERVICE_BIN")
                              : QStringLiteral(MURMELA_SERVICE_EXECUTABLE);
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(program, QStringList{"--data-dir", m_dataDir.path()} + arguments);
  // -1 stands for a run that timed out or crashed, which keeps both apart from a real exit code.
  // On a timeout the QProcess destructor kills the child.
  if (!p.waitForFinished(30000))
    return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void ServiceProcess::stop() {
  // The service goes first, so it does not lose Janus while still running. Each process gets ten
  // seconds to end by itself before it is killed. reset() empties the pointer, which makes a
  // second stop(), such as the destructor's, do nothing.
  for (std::unique_ptr<QProcess>* process : {&m_process, &m_janus}) {
    if (!*process)
      continue;
    (*process)->terminate();
    if (!(*process)->waitForFinished(10000))
      (*process)->kill();
    (*process)->waitForFinished(5000);
    process->reset();
  }
}

bool ServiceProcess::waitForMediaGateway(int timeoutMs) {
  // The gateway answers 503 until it has reached Janus, then refuses the missing token.
  QNetworkAccessManager nam;
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    // A request that has not finished within five seconds is dropped with its unique_ptr, and the
    // loop sends a new one.
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(m_baseUrl.resolved(QUrl("/rtc/validate")))));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!done.wait(5000))
      continue;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 503)
      return true;
    QTest::qWait(50);
  }
  qWarning().noquote() << "[test] the media gateway did not reach Janus";
  return false;
}

QByteArray ServiceProcess::janusApiSecret() const {
  // Yields an empty array when the file cannot be opened, for example before anything has written
  // it.
  QFile f(m_dataDir.path() + QStringLiteral("/janus-api.secret"));
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

bool ServiceProcess::startJanus(int timeoutMs) {
  {
    // Listening on port 0 finds a free port. The probe closes at the end of this scope, since
    // Janus could not bind the port while it is held.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
      return false;
    m_janusPort = probe.serverPort();
  }
  // Has to finish before Janus is launched, because Janus reads its config at startup and the API
  // port is part of it.
  if (runOnce({"--janus-port", QString::number(m_janusPort), "--write-janus-config"}) != 0) {
    qWarning().noquote() << "[test] could not write the Janus config";
    return false;
  }
  const QString dir = m_dataDir.path() + QStringLiteral("/janus");
  m_janus = std::make_unique<QProcess>();
  m_janus->setProcessChannelMode(QProcess::ForwardedChannels);
  const QString program = qEnvironmentVariableIsSet("MURMELA_JANUS_BIN")
                              ? qEnvironmentVariable("MURMELA_JANUS_BIN")
                              : QStringLiteral("janus");
  // Janus 1.1.2 can crash in its own exit path while tearing down data-channel associations; that
  // is after its last answer, so only the core file would remain, in the test's folder.
  m_janus->setChildProcessModifier([] {
    // Runs in the child between fork and exec: the limit survives the exec into Janus and leaves
    // the test program's own limit alone.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
  });
  m_janus->start(program, {"-C", dir + "/janus.jcfg", "-F", dir, "-o"});
  if (!m_janus->waitForStarted(timeoutMs)) {
    qWarning().noquote() << "[test] Janus did not start:" << m_janus->errorString();
    return false;
  }
  // Ready once its API port accepts connections.
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, m_janusPort);
    if (probe.waitForConnected(200))
      return true;
    // A refused connection returns at once, so the 100 ms wait is the pause between probes and
    // also notices a Janus that exits early.
    if (m_janus->state() != QProcess::Running || m_janus->waitForFinished(100))
      break;
  }
  qWarning().noquote() << "[test] Janus did not open its API port";
  return false;
}

} // namespace murmela::testing
