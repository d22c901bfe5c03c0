#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace murmela::testing {

// Runs the real murmela-service on 127.0.0.1 with a free port and a temporary data dir (kept across
// restart()). Password hashing runs at its cheapest so tests stay fast.
class ServiceProcess {
public:
  explicit ServiceProcess(QStringList extraArguments = {});
  ~ServiceProcess();

  // Also runs a local Janus (config generated into the data dir) and the service's media gateway on
  // it. Call before start().
  void enableMedia() { m_media = true; }
  quint16 janusPort() const { return m_janusPort; }
  QByteArray janusApiSecret() const;

  bool start(int timeoutMs = 30000);
  void stop();
  bool restart() {
    stop();
    return start();
  }

  QUrl baseUrl() const { return m_baseUrl; }
  QString dataDir() const { return m_dataDir.path(); }
  QString output() const { return m_output; }
  // Runs one statement on the service's database, for set-ups the API cannot make (an invite that
  // expired yesterday). Returns the first column of the first row, if any.
  QVariant sql(const QString& statement, const QVariantList& binds = {}) const;
  // Runs the service executable once with these arguments on the same data dir; returns its exit code.
  int runOnce(const QStringList& arguments) const;

private:
  bool startJanus(int timeoutMs);
  bool waitForMediaGateway(int timeoutMs);

  QTemporaryDir m_dataDir;
  bool m_media = false;
  quint16 m_janusPort = 0;
  std::unique_ptr<QProcess> m_janus;
  QStringList m_extra;
  std::unique_ptr<QProcess> m_process;
  QUrl m_baseUrl;
  QString m_output;
};

} // namespace murmela::testing
