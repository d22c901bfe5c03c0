#include "LinkForwarding.h"

#include "AppIdentity.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace murmela::host {

namespace {
constexpr qsizetype kMaxLinkLength = 2048;
const QByteArray kAccepted = "ok\n";
const QByteArray kRefused = "refused\n";

bool hasControlCharacters(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return true;
  }
  return false;
}
} // namespace

bool isWellFormedLink(const QString& text) {
  if (text.isEmpty() || text.size() > kMaxLinkLength || hasControlCharacters(text))
    return false;
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && url.scheme() == kDeepLinkScheme;
}

QString defaultLinkSocketName() {
  // The runtime folder is the user's own (mode 0700), so no other account can reach the socket.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QString name = kBundleIdentifier + QStringLiteral(".links");
  return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

ForwardOutcome forwardLinks(const QString& socketName, const QStringList& links, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketName);
  if (!socket.waitForConnected(timeoutMs))
    return ForwardOutcome::NoInstance;
  socket.write(QJsonDocument(QJsonArray::fromStringList(links)).toJson(QJsonDocument::Compact) + '\n');
  if (!socket.waitForBytesWritten(timeoutMs))
    return ForwardOutcome::NoInstance;
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
    answer += socket.readAll();
  socket.disconnectFromServer();
  if (answer == kAccepted)
    return ForwardOutcome::Delivered;
  // An instance that answers nothing is treated as absent so that the links are not lost.
  return answer.isEmpty() ? ForwardOutcome::NoInstance : ForwardOutcome::Refused;
}

LinkReceiver::LinkReceiver(QString socketName, QObject* parent) :
    QObject(parent), m_socketName(std::move(socketName)) {}

LinkReceiver::~LinkReceiver() = default;

bool LinkReceiver::listen() {
  // Someone answers on that name: another instance runs, and a plain second launch keeps out of its
  // way. (Listening would not fail by itself: the socket file is replaced, not refused.)
  {
    QLocalSocket probe;
    probe.connectToServer(m_socketName);
    if (probe.waitForConnected(500)) {
      probe.abort();
      qInfo().noquote() << "[app] another Murmela instance receives the links";
      return false;
    }
  }
  // What is left on that name belongs to an instance that is gone.
  QLocalServer::removeServer(m_socketName);
  delete m_server;
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(m_socketName)) {
    qWarning().noquote() << "[app] deep-link socket unavailable:" << m_server->errorString();
    return false;
  }
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection())
      accept(socket);
  });
  return true;
}

void LinkReceiver::accept(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
  // A peer that never finishes its line does not keep the connection.
  QTimer::singleShot(readTimeoutMs, socket, [socket] { socket->abort(); });
  read(socket);
}

void LinkReceiver::read(QLocalSocket* socket) {
  if (socket->property("answered").toBool())
    return;
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > maxMessageBytes) {
      qWarning().noquote() << "[app] deep-link message too long; dropped";
      socket->abort();
    }
    return;
  }
  const QByteArray line = socket->readLine(maxMessageBytes + 1);
  socket->setProperty("answered", true);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  QStringList links;
  bool valid = error.error == QJsonParseError::NoError && document.isArray() &&
               document.array().size() <= maxLinks && !document.array().isEmpty();
  if (valid) {
    for (const QJsonValue& value : document.array()) {
      if (!value.isString() || !isWellFormedLink(value.toString())) {
        valid = false;
        break;
      }
      links << value.toString();
    }
  }
  socket->write(valid ? kAccepted : kRefused);
  socket->flush();
  socket->disconnectFromServer();
  if (!valid) {
    qWarning().noquote() << "[app] a deep-link message from another process was refused";
    return;
  }
  Q_EMIT linksReceived(links);
}

} // namespace murmela::host
