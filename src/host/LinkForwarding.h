#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace murmela::host {

// A link the host accepts from the command line or from another process: a valid "murmela:" URL of
// sane length without control characters. The client decides what, if anything, it means.
bool isWellFormedLink(const QString& text);

// The per-user socket through which a second process hands its links to the running one.
QString defaultLinkSocketName();

enum class ForwardOutcome { Delivered, Refused, NoInstance };

// Second process: hands the links to the instance listening on the socket and waits for its answer.
ForwardOutcome forwardLinks(const QString& socketName, const QStringList& links, int timeoutMs = 3000);

// Running process: accepts links from later processes of the same user. Each connection sends one
// JSON array of link texts on one line; anything else is refused and the connection dropped.
class LinkReceiver : public QObject {
  Q_OBJECT
public:
  static constexpr qsizetype maxMessageBytes = 64 * 1024;
  static constexpr int maxLinks = 16;
  static constexpr int readTimeoutMs = 3000;

  explicit LinkReceiver(QString socketName, QObject* parent = nullptr);
  ~LinkReceiver() override;

  // False when another running instance already holds the socket (or it cannot be created); a stale
  // socket left by a crashed instance is taken over.
  bool listen();
  QString socketName() const { return m_socketName; }

Q_SIGNALS:
  void linksReceived(const QStringList& links);

private:
  void accept(QLocalSocket* socket);
  void read(QLocalSocket* socket);

  QString m_socketName;
  QLocalServer* m_server = nullptr;
};

} // namespace murmela::host
