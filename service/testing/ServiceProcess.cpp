#include "ServiceProcess.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace murmela::testing {

ServiceProcess::ServiceProcess(QStringList extraArguments) : m_extra(std::move(extraArguments)) {}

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
  QStringList args{"--listen", "127.0.0.1:0",           "--data-dir", m_dataDir.path(), "--argon2-opslimit",
                   "1",        "--argon2-memlimit-kib", "8"};
  m_process->start(program, args + m_extra);
  if (!m_process->waitForStarted(timeoutMs))
    return false;
  static const QRegularExpression ready(QStringLiteral("listening on (http://\\S+)"));
  QSignalSpy output(m_process.get(), &QProcess::readyReadStandardOutput);
  QSignalSpy finished(m_process.get(), &QProcess::finished);
  while (true) {
    m_output += QString::fromUtf8(m_process->readAllStandardOutput());
    const auto match = ready.match(m_output);
    if (match.hasMatch()) {
      m_baseUrl = QUrl(match.captured(1));
      return true;
    }
    if (!finished.isEmpty() || !output.wait(timeoutMs)) {
      m_output += QString::fromUtf8(m_process->readAllStandardError());
      qWarning().noquote() << "[test] service did not start:" << m_output;
      return false;
    }
  }
}

QVariant ServiceProcess::sql(const QString& statement, const QVariantList& binds) const {
  QVariant result;
  const QString name = QStringLiteral("test-sql-") + QUuid::createUuid().toString();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_dataDir.path() + QStringLiteral("/murmela.sqlite"));
    if (db.open()) {
      QSqlQuery q(db);
      q.prepare(statement);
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
  if (!p.waitForFinished(30000))
    return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void ServiceProcess::stop() {
  if (!m_process)
    return;
  m_process->terminate();
  if (!m_process->waitForFinished(10000))
    m_process->kill();
  m_process->waitForFinished(5000);
  m_process.reset();
}

} // namespace murmela::testing
