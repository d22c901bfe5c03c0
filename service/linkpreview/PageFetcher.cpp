/*
 * Fetches one HTML page over a hand-written HTTP/1.1 exchange and reports the outcome once through
 * a callback. fetch() starts the deadline and enters hop(), which checks the URL and its address
 * before connectTo() opens a socket; onData() and onClosed() then interpret the reply. A redirect
 * goes back to hop(), so its target passes the same checks. Every ending runs through finish(),
 * which schedules the object's deletion, so an instance must live on the heap and serves a single
 * fetch.
 */
#include "PageFetcher.h"

#include "AddressPolicy.h"

#include <QHostInfo>
#include <QSslSocket>

namespace murmela::service {

namespace {

constexpr int kMaxRedirects = 3;
constexpr int kMaxHeadBytes = 32 * 1024;

QString originOf(const QUrl& url) {
  return url.scheme() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
         QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

QString normalisedOrigin(const QString& origin) {
  return originOf(QUrl(origin));
}

// Joins the chunk data: "4\r\nabcd\r\n0\r\n\r\n" yields "abcd". A zero or unreadable size ends the
// loop and keeps what was gathered so far.
QByteArray dechunk(const QByteArray& raw) {
  QByteArray out;
  qsizetype pos = 0;
  while (pos < raw.size()) {
    const qsizetype lineEnd = raw.indexOf("\r\n", pos);
    if (lineEnd < 0)
      break;
    bool ok = false;
    // The size is hexadecimal, and anything after a semicolon is a chunk extension to be dropped.
    const qint64 size = raw.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
    if (!ok || size <= 0)
      break;
    out += raw.mid(lineEnd + 2, size); // a truncated last chunk yields what arrived
    pos = lineEnd + 2 + size + 2;
  }
  return out;
}

} // namespace

PageFetcher::PageFetcher(int timeoutMs, qint64 maxBytes, QStringList trustedOrigins, LocalPage localPage,
                         QObject* parent) :
    QObject(parent),
    m_timeoutMs(timeoutMs), m_maxBytes(maxBytes), m_localPage(std::move(localPage)) {
  for (const QString& o : trustedOrigins)
    m_trusted.append(normalisedOrigin(o));
  m_deadline.setSingleShot(true);
  connect(&m_deadline, &QTimer::timeout, this, [this] { finish(Failure::Timeout); });
}

bool PageFetcher::acceptableUrl(const QUrl& url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty() && url.userInfo().isEmpty() && url.toString().size() <= 2048;
}

// One deadline spans all redirects because it is started here and not in hop(). A bad URL or a
// local page finishes at once, so done may run before this returns.
void PageFetcher::fetch(const QUrl& url, std::function<void(const Result&)> done) {
  m_done = std::move(done);
  m_deadline.start(m_timeoutMs);
  hop(url);
}

void PageFetcher::hop(const QUrl& url) {
  if (!acceptableUrl(url))
    return finish(Failure::InvalidUrl);
  m_url = url;
  if (m_localPage) {
    if (const auto page = m_localPage(url)) {
      m_body = *page;
      m_status = 200;
      m_contentType = "text/html";
      return finish(Failure::None);
    }
  }
  // A listed origin skips the public-address test. The match covers scheme, host and port, so
  // another port on the same host is still tested.
  const bool trusted = m_trusted.contains(originOf(url));
  QHostAddress literal;
  if (literal.setAddress(url.host())) {
    if (!trusted && !isPublicAddress(literal))
      return finish(Failure::ForbiddenAddress);
    return connectTo(url, literal);
  }
  m_lookupId = QHostInfo::lookupHost(url.host(), this, [this, url, trusted](const QHostInfo& info) {
    m_lookupId = -1;
    if (m_finished)
      return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
      return finish(Failure::FetchFailed);
    // Every address must be public: a name that also points inside is refused as a whole.
    for (const QHostAddress& a : info.addresses())
      if (!trusted && !isPublicAddress(a))
        return finish(Failure::ForbiddenAddress);
    // Connects to an address just checked; resolving the name again could give a different one.
    connectTo(url, info.addresses().first());
  });
}

void PageFetcher::connectTo(const QUrl& url, const QHostAddress& address) {
  const bool tls = url.scheme() == QLatin1String("https");
  QTcpSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
  m_socket = socket;
  // Clears what the previous hop left behind, or its headers would be taken for this reply's. The
  // redirect count is kept on purpose across hops.
  m_buffer.clear();
  m_body.clear();
  m_haveHead = false;
  m_status = 0;
  m_contentType.clear();
  m_location.clear();
  m_chunked = false;
  const quint16 port = quint16(url.port(tls ? 443 : 80));
  QByteArray hostHeader = url.host(QUrl::FullyEncoded).toUtf8();
  if (url.port() > 0)
    hostHeader += ':' + QByteArray::number(url.port());
  const QByteArray path =
      url.path(QUrl::FullyEncoded).isEmpty() ? QByteArray("/") : url.path(QUrl::FullyEncoded).toUtf8();
  const QByteArray target = url.hasQuery() ? path + '?' + url.query(QUrl::FullyEncoded).toUtf8() : path;
  // Nothing here decompresses, hence the identity encoding. Content-Length is not read either, so
  // closing the connection marks the end of the body.
  const QByteArray request =
      "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader +
      "\r\nUser-Agent: MurmelaLinkPreview/1.0\r\nAccept: text/html,application/xhtml+xml"
      "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
  connect(socket, &QTcpSocket::readyRead, this, &PageFetcher::onData);
  // Collects the last bytes before the reply is judged.
  connect(socket, &QTcpSocket::disconnected, this, [this] {
    if (m_socket && !m_finished)
      m_buffer += m_socket->readAll();
    onClosed();
  });
  connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (e == QAbstractSocket::RemoteHostClosedError)
      onClosed();
    else
      finish(Failure::FetchFailed);
  });
  if (tls) {
    auto* ssl = static_cast<QSslSocket*>(socket);
    connect(ssl, &QSslSocket::encrypted, this, [ssl, request] { ssl->write(request); });
    ssl->connectToHostEncrypted(address.toString(), port, url.host()); // certificate checked for the name
  } else {
    connect(socket, &QTcpSocket::connected, this, [socket, request] { socket->write(request); });
    socket->connectToHost(address, port);
  }
}

// Returns false and leaves the buffer alone until the blank line has arrived. Afterwards the
// buffer starts at the body. "HTTP/1.1 200 OK" gives 200; a malformed status line gives 0, which
// onClosed() rejects.
bool PageFetcher::headersComplete() {
  const qsizetype end = m_buffer.indexOf("\r\n\r\n");
  if (end < 0)
    return false;
  const QList<QByteArray> lines = m_buffer.left(end).split('\n');
  const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
  m_status = statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
  for (const QByteArray& line : lines.mid(1)) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
      continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-type")
      m_contentType = value.toLower();
    else if (name == "location")
      m_location = value;
    else if (name == "transfer-encoding")
      m_chunked = value.toLower().contains("chunked");
  }
  m_buffer.remove(0, end + 4);
  m_haveHead = true;
  return true;
}

void PageFetcher::onData() {
  if (m_finished || !m_socket)
    return;
  m_buffer += m_socket->readAll();
  if (!m_haveHead) {
    if (!headersComplete()) {
      if (m_buffer.size() > kMaxHeadBytes)
        finish(Failure::FetchFailed);
      return;
    }
    if (m_status >= 300 && m_status < 400)
      return onClosed(); // the redirect needs no body
  }
  // Enough once the head is in or the limit is reached; the rest of the page is never read.
  if (m_buffer.size() >= m_maxBytes || m_buffer.contains("</head>") || m_buffer.contains("</HEAD>")) {
    // The limit counts raw bytes, including chunk-size lines when the body is chunked.
    m_buffer.truncate(m_maxBytes);
    onClosed();
  }
}

// Reached from incoming data, from the disconnect and from a remote-close error, so it may be
// called again after the fetch has ended.
void PageFetcher::onClosed() {
  if (m_finished)
    return;
  if (!m_haveHead && !headersComplete())
    return finish(Failure::FetchFailed);
  if (m_status >= 300 && m_status < 400 && !m_location.isEmpty()) {
    // Three redirects are followed; the fourth fails.
    if (++m_redirects > kMaxRedirects)
      return finish(Failure::FetchFailed);
    const QUrl next = m_url.resolved(QUrl::fromEncoded(m_location));
    if (m_socket) {
      // Signals are cut first because abort() can emit disconnected and re-enter onClosed(). The
      // socket may be the one emitting right now, so it is deleted later.
      m_socket->disconnect(this);
      m_socket->abort();
      m_socket->deleteLater();
    }
    return hop(next);
  }
  if (m_status != 200)
    return finish(Failure::FetchFailed);
  // The type was lower-cased on parsing, and the prefix test admits suffixes such as ";
  // charset=utf-8".
  if (!m_contentType.startsWith("text/html") && !m_contentType.startsWith("application/xhtml"))
    return finish(Failure::NotHtml);
  m_body = m_chunked ? dechunk(m_buffer) : m_buffer;
  finish(Failure::None);
}

void PageFetcher::finish(Failure failure) {
  if (m_finished)
    return;
  // Set before the cleanup and the callback, so anything they trigger finds the fetch already
  // over.
  m_finished = true;
  m_deadline.stop();
  if (m_lookupId >= 0)
    QHostInfo::abortHostLookup(m_lookupId);
  if (m_socket) {
    m_socket->disconnect(this);
    m_socket->abort();
  }
  // m_url is the last URL accepted by hop(), not always the one requested. The cap here also
  // covers local pages, which bypass onData().
  Result r{failure, m_url, failure == Failure::None ? m_body.left(m_maxBytes) : QByteArray()};
  if (m_done)
    m_done(r);
  deleteLater();
}

} // namespace murmela::service
