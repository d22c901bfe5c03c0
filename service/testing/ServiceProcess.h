#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace murmela::testing {

// Runs the real murmela-service on 127.0.0.1 with a free port and a temporary data dir (kept across
// restart()). Password hashing runs at its cheapest so tests stay fast.
class ServiceProcess {
public:
  explicit ServiceProcess(QStringList extraArguments = {});
  ~ServiceProcess();

  bool start(int timeoutMs = 30000);
  void stop();
  bool restart() {
    stop();
    return start();
  }

  QUrl baseUrl() const { return m_baseUrl; }
  QString dataDir() const { return m_dataDir.path(); }
  QString output() const { return m_output; }

private:
  QTemporaryDir m_dataDir;
  QStringList m_extra;
  std::unique_ptr<QProcess> m_process;
  QUrl m_baseUrl;
  QString m_output;
};

} // namespace murmela::testing
