#include "ServiceProcess.h"

#include <QRegularExpression>
#include <QSignalSpy>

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
