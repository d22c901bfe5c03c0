/*
 * Keeps a SignalR connection over a WebSocket and matches calls with their answers. start() and
 * every retry use connectOnce(): token, optional negotiation, transport, handshake, then one
 * report through the attempt's callback. From then on handleRecord() dispatches what arrives, and
 * handleTransportLoss() either closes or begins the timed retries. Late callbacks are told apart
 * by three marks: m_generation, raised whenever the connection ends for good, m_attempt for the
 * current try and m_transport for the current socket.
 */
#include "HubConnection.h"

#include "WhenFinished.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QUrlQuery>

namespace murmela::hub {

namespace {

const QString kConnectionClosed =
    QStringLiteral("Invocation canceled due to the underlying connection being closed.");
const QString kServerTimeout =
    QStringLiteral("Server timeout elapsed without receiving a message from the server.");

QFuture<HubResult> ready(HubResult result) {
  return QtFuture::makeReadyFuture(std::move(result));
}

void complete(const std::shared_ptr<QPromise<HubResult>>& promise, const HubResult& result) {
  promise->addResult(result);
  promise->finish();
}

// Shared because QPromise cannot be copied, while the callbacks that carry it are stored in
// std::function, which needs copyable captures.
std::shared_ptr<QPromise<HubResult>> newPromise() {
  auto promise = std::make_shared<QPromise<HubResult>>();
  promise->start();
  return promise;
}

// Trailing slashes go first, so "/hub" and "/hub/" both become "/hub/negotiate". The query of the
// address is kept.
QUrl withPath(QUrl url, const QString& suffix) {
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/')))
    path.chop(1);
  url.setPath(path + suffix);
  return url;
}

} // namespace

// State of one connection try, kept alive by the callbacks that hold it. `finished` makes sure the
// result is reported once; `token` may be replaced by a negotiation redirect.
struct HubConnection::Attempt {
  quint64 generation = 0;
  AttemptDone done;
  QString token;
  QString connectionToken;
  QUrl url;
  bool handshakeDone = false;
  bool finished = false;
};

HubConnection::HubConnection(QUrl hubUrl, QNetworkAccessManager* network, TokenFactory tokens,
                             Options options, QObject* parent) :
    QObject(parent),
    m_hubUrl(std::move(hubUrl)), m_network(network), m_tokens(std::move(tokens)),
    m_options(std::move(options)) {
  m_keepAlive.setInterval(m_options.keepAliveIntervalMs);
  connect(&m_keepAlive, &QTimer::timeout, this, [this] {
    if (m_state == State::Connected)
      sendRaw(protocol::ping());
  });
  // handleRecord() restarts this timer for each record, so on a live connection it fires only
  // after a full interval of silence.
  m_serverTimeout.setSingleShot(true);
  m_serverTimeout.setInterval(m_options.serverTimeoutMs);
  connect(&m_serverTimeout, &QTimer::timeout, this, [this] { handleTransportLoss(kServerTimeout); });
}

HubConnection::HubConnection(QUrl hubUrl, QNetworkAccessManager* network, TokenFactory tokens,
                             QObject* parent) :
    HubConnection(std::move(hubUrl), network, std::move(tokens), Options{}, parent) {}

// Raises the generation first, so that anything the lines below set off finds itself outdated. No
// state change or closed signal is sent from here.
HubConnection::~HubConnection() {
  ++m_generation;
  dropTransport();
  failPending(kConnectionClosed);
}

void HubConnection::setState(State state) {
  if (m_state == state)
    return;
  m_state = state;
  Q_EMIT stateChanged(state);
}

QFuture<HubResult> HubConnection::start() {
  if (m_state != State::Disconnected)
    return ready(HubResult::failure(
        QStringLiteral("Cannot start a connection that is not in the 'Disconnected' state.")));
  setState(State::Connecting);
  auto promise = newPromise();
  const quint64 generation = m_generation;
  connectOnce([this, promise, generation](const HubResult& result) {
    // stop() or a final close came in between and has already set the state, so only the future is
    // completed here.
    if (generation != m_generation) {
      complete(promise,
               HubResult::failure(QStringLiteral("The connection was stopped before it was connected.")));
      return;
    }
    if (!result.ok) {
      setState(State::Disconnected);
      complete(promise, result);
      return;
    }
    // Both timers run before the state is announced. A listener that calls stop() on the change
    // can then stop them; started later, they would go on running on a closed connection.
    m_keepAlive.start();
    m_serverTimeout.start();
    setState(State::Connected);
    complete(promise, HubResult::success());
  });
  return promise->future();
}

void HubConnection::stop() {
  // Raised even when already disconnected, so that whatever still carries the old number is void.
  ++m_generation;
  if (m_state == State::Disconnected)
    return;
  m_keepAlive.stop();
  m_serverTimeout.stop();
  // Taking the attempt out makes its token and negotiation callbacks return early, as they compare
  // against m_attempt. The local copy is still needed to report the failure below.
  const auto attempt = std::exchange(m_attempt, nullptr);
  dropTransport();
  // The state changes first, so that whoever hears of the failures below sees the connection as closed.
  setState(State::Disconnected);
  if (attempt && !attempt->finished) {
    // During a reconnect the callback sees the changed generation and returns, which ends the
    // chain of retries.
    attempt->finished = true; // the start's caller hears of it through its future
    attempt->done(HubResult::failure(QStringLiteral("The connection was stopped before it was connected.")));
  }
  failPending(kConnectionClosed);
  Q_EMIT closed(QString());
}

QFuture<HubResult> HubConnection::invoke(const QString& method, const QJsonArray& arguments) {
  if (m_state != State::Connected)
    return ready(HubResult::failure(
        QStringLiteral("Cannot send data if the connection is not in the 'Connected' State.")));
  const QString id = QString::number(m_nextInvocationId++);
  auto promise = newPromise();
  // Registered before sending, so that an answer finds its promise however soon it comes. If
  // sending fails, the entry is taken back and the caller gets a failed result.
  m_pending.insert(id, promise);
  if (!sendRaw(protocol::invocation(method, arguments, id))) {
    m_pending.remove(id);
    complete(promise, HubResult::failure(kConnectionClosed));
  }
  return promise->future();
}

void HubConnection::on(const QString& method, Handler handler) {
  // Names are lowered here and again on arrival, so matching ignores case. Each method has one
  // handler; a second on() replaces the first.
  m_handlers.insert(method.toLower(), std::move(handler));
}

void HubConnection::off(const QString& method) {
  m_handlers.remove(method.toLower());
}

void HubConnection::connectOnce(const AttemptDone& done) {
  auto attempt = std::make_shared<Attempt>();
  attempt->generation = m_generation;
  attempt->done = done;
  // From here on, callbacks of an earlier attempt no longer match and do nothing.
  m_attempt = attempt;
  // Without a factory the token is empty, and an empty token is sent neither as a header nor in
  // the query.
  QFuture<QString> token = m_tokens ? m_tokens() : QtFuture::makeReadyFuture(QString());
  whenFinished(token, this, [this, attempt](const QString& value) {
    if (attempt != m_attempt || attempt->finished)
      return;
    attempt->token = value;
    // Without negotiation there is no connection token, so openTransport() adds no "id" to the
    // address.
    if (m_options.skipNegotiation) {
      attempt->url = m_hubUrl;
      openTransport(attempt);
      return;
    }
    negotiate(attempt, m_hubUrl, 0);
  });
}

void HubConnection::negotiate(const std::shared_ptr<Attempt>& attempt, const QUrl& url, int redirects) {
  if (!m_network) {
    finishAttempt(attempt, HubResult::failure(QStringLiteral("No network access for the hub connection.")));
    return;
  }
  QUrl target = withPath(url, QStringLiteral("/negotiate"));
  QUrlQuery query(target);
  // A redirect address may already carry this parameter; removing it first keeps it from being
  // sent twice.
  query.removeAllQueryItems(QStringLiteral("negotiateVersion"));
  query.addQueryItem(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
  target.setQuery(query);
  QNetworkRequest request(target);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
  request.setTransferTimeout(m_options.handshakeTimeoutMs);
  if (!attempt->token.isEmpty())
    request.setRawHeader("Authorization", "Bearer " + attempt->token.toUtf8());
  QNetworkReply* reply = m_network->post(request, QByteArray());
  connect(reply, &QNetworkReply::finished, this, [this, attempt, reply, url, redirects] {
    // Comes before the check below, so the reply is released even when its attempt is outdated.
    reply->deleteLater();
    if (attempt != m_attempt || attempt->finished)
      return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString prefix = QStringLiteral("Failed to complete negotiation with the server: ");
    // No status means that no HTTP answer arrived, for example after a refused connection or the
    // transfer timeout, so the network error is the only explanation at hand.
    if (status == 0) {
      finishAttempt(attempt, HubResult::failure(prefix + reply->errorString()));
      return;
    }
    if (status < 200 || status > 299) {
      const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
      finishAttempt(attempt,
                    HubResult::failure(prefix + QStringLiteral("Error: %1: Status code '%2'")
                                                    .arg(reason.isEmpty() ? QString::number(status) : reason)
                                                    .arg(status)));
      return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (answer.contains(QStringLiteral("error"))) {
      finishAttempt(attempt, HubResult::failure(prefix + answer.value(QStringLiteral("error")).toString()));
      return;
    }
    if (answer.contains(QStringLiteral("url"))) {
      // The count starts at 0, so 100 redirects are followed and the 101st ends the attempt. This
      // stops servers that point at each other in a loop.
      if (redirects >= 100) {
        finishAttempt(attempt, HubResult::failure(prefix + QStringLiteral("too many negotiate redirects")));
        return;
      }
      // A redirect may bring its own token, which then serves both the next negotiation and the
      // socket. Without one the present token stays in use.
      if (answer.contains(QStringLiteral("accessToken")))
        attempt->token = answer.value(QStringLiteral("accessToken")).toString();
      negotiate(attempt, QUrl(answer.value(QStringLiteral("url")).toString()), redirects + 1);
      return;
    }
    bool webSockets = false;
    for (const QJsonValue& transport : answer.value(QStringLiteral("availableTransports")).toArray())
      webSockets = webSockets || transport.toObject().value(QStringLiteral("transport")).toString() ==
                                     QLatin1String("WebSockets");
    if (!webSockets) {
      finishAttempt(attempt, HubResult::failure(QStringLiteral(
                                 "Unable to connect to the server with any of the available transports.")));
      return;
    }
    m_connectionId = answer.value(QStringLiteral("connectionId")).toString();
    // From version 1 on, the server issues a separate token for opening the socket; before that,
    // the connection id serves both purposes.
    attempt->connectionToken = answer.value(QStringLiteral("negotiateVersion")).toInt() >= 1
                                   ? answer.value(QStringLiteral("connectionToken")).toString()
                                   : m_connectionId;
    // The address last negotiated, without the "/negotiate" suffix. After redirects the socket
    // must go to the server that issued the connection token.
    attempt->url = url;
    openTransport(attempt);
  });
}

void HubConnection::openTransport(const std::shared_ptr<Attempt>& attempt) {
  // Also clears the reader, so the new socket starts without leftovers of the previous one.
  dropTransport();
  QUrl url = attempt->url;
  url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
  QUrlQuery query(url);
  if (!attempt->connectionToken.isEmpty())
    query.addQueryItem(QStringLiteral("id"), attempt->connectionToken);
  // The token is encoded beforehand because QUrlQuery leaves a "+" as it is, and a server may read
  // that as a space.
  if (!attempt->token.isEmpty())
    query.addQueryItem(QStringLiteral("access_token"),
                       QString::fromLatin1(QUrl::toPercentEncoding(attempt->token)));
  url.setQuery(query);

  HubTransport* transport =
      m_options.transportFactory ? m_options.transportFactory(this) : new WebSocketTransport(this);
  m_transport = transport;
  connect(transport, &HubTransport::opened, this, [this, transport, attempt] {
    if (transport != m_transport)
      return;
    sendRaw(protocol::handshakeRequest());
    // Counts from the opening of the socket, so it limits the wait for the handshake answer and
    // not the connecting itself. An attempt that has ended or been replaced is left alone.
    QTimer::singleShot(m_options.handshakeTimeoutMs, this, [this, attempt] {
      if (attempt == m_attempt && !attempt->finished)
        finishAttempt(attempt, HubResult::failure(kServerTimeout));
    });
  });
  connect(transport, &HubTransport::received, this, [this, transport, attempt](const QByteArray& data) {
    if (transport != m_transport)
      return;
    // One chunk may hold the handshake answer and the first messages together. The first record is
    // taken as the answer and the rest go to handleRecord(), by which time finishAttempt() has
    // already run the callback that sets the state to Connected.
    for (const QByteArray& record : m_reader.feed(data)) {
      if (transport != m_transport)
        return; // a record closed the connection
      if (attempt->handshakeDone || attempt->finished) {
        handleRecord(record);
        continue;
      }
      const QJsonObject answer = QJsonDocument::fromJson(record).object();
      if (answer.contains(QStringLiteral("error"))) {
        finishAttempt(attempt, HubResult::failure(QStringLiteral("Server returned handshake error: ") +
                                                  answer.value(QStringLiteral("error")).toString()));
        return;
      }
      attempt->handshakeDone = true;
      finishAttempt(attempt, HubResult::success());
    }
  });
  connect(transport, &HubTransport::lost, this, [this, transport, attempt](const QString& reason) {
    if (transport != m_transport)
      return;
    const QString error = QStringLiteral("WebSocket closed: %1").arg(reason);
    // Before the attempt has reported, the loss is its result and goes to its callback; afterwards
    // it concerns an established connection.
    if (!attempt->finished)
      finishAttempt(attempt, HubResult::failure(error));
    else
      handleTransportLoss(error);
  });
  transport->open(url);
}

void HubConnection::finishAttempt(const std::shared_ptr<Attempt>& attempt, const HubResult& result) {
  if (attempt->finished)
    return;
  // Marked before the callback runs, because that may stop the connection or plan the next try. A
  // failed try also gives up its socket first.
  attempt->finished = true;
  if (!result.ok)
    dropTransport();
  attempt->done(result);
}

void HubConnection::handleRecord(const QByteArray& record) {
  // Any record shows that the server is alive, pings included, so the wait starts anew.
  m_serverTimeout.start();
  const QJsonObject message = QJsonDocument::fromJson(record).object();
  switch (protocol::MessageType(message.value(QStringLiteral("type")).toInt())) {
  case protocol::MessageType::Invocation: {
    const auto handler = m_handlers.constFind(message.value(QStringLiteral("target")).toString().toLower());
    if (handler != m_handlers.constEnd()) {
      const Handler call = *handler; // a handler may replace itself
      call(message.value(QStringLiteral("arguments")).toArray());
    }
    break;
  }
  case protocol::MessageType::Completion: {
    // take() removes the entry, so a second completion with the same id finds nothing and is
    // ignored, as is an unknown id.
    const auto promise = m_pending.take(message.value(QStringLiteral("invocationId")).toString());
    if (!promise)
      break;
    if (message.contains(QStringLiteral("error")))
      complete(promise, HubResult::failure(message.value(QStringLiteral("error")).toString()));
    else
      complete(promise, HubResult::success(message.value(QStringLiteral("result"))));
    break;
  }
  case protocol::MessageType::Close: {
    const QString error = message.value(QStringLiteral("error")).toString();
    const QString reason = error.isEmpty() ? QStringLiteral("Server closed the connection.")
                                           : QStringLiteral("Server returned an error on close: ") + error;
    // When the server allows it, its close is handled like a lost connection and leads to the
    // retries. Otherwise the generation is raised below, and the connection stays closed until
    // start() is called again.
    if (message.value(QStringLiteral("allowReconnect")).toBool()) {
      handleTransportLoss(reason);
      break;
    }
    ++m_generation;
    m_keepAlive.stop();
    m_serverTimeout.stop();
    dropTransport();
    setState(State::Disconnected);
    failPending(kConnectionClosed);
    Q_EMIT closed(reason);
    break;
  }
  default:
    break; // pings and stream messages need no answer
  }
}

void HubConnection::handleTransportLoss(const QString& error) {
  // While reconnecting, a failing try reports through its own callback. Going on here would start
  // a second chain of retries beside the first.
  if (m_state != State::Connected)
    return;
  m_keepAlive.stop();
  m_serverTimeout.stop();
  dropTransport();
  if (m_options.reconnectDelaysMs.isEmpty()) {
    setState(State::Disconnected);
    failPending(kConnectionClosed);
    Q_EMIT closed(error);
    return;
  }
  qWarning().noquote() << "[signalr] connection lost, reconnecting:" << error;
  // Remembered before anyone is told: a listener of the signals below, or a caller whose
  // invocation fails, may call stop(), and no retry may follow then.
  const quint64 generation = m_generation;
  setState(State::Reconnecting);
  Q_EMIT reconnecting(error);
  // Open calls fail at the loss and are not sent again after a reconnect.
  failPending(kConnectionClosed);
  if (generation == m_generation) // not stopped by a listener
    reconnectStep(0, error);
}

void HubConnection::reconnectStep(int retry, const QString& error) {
  // `retry` is the index into the delays. With delays of 0 and 2000 ms, a failed first try waits
  // 2000 ms for the second; if that fails too, the index is 2 and the connection closes with the
  // error of the last try.
  if (retry >= m_options.reconnectDelaysMs.size()) {
    setState(State::Disconnected);
    Q_EMIT closed(error);
    return;
  }
  const quint64 generation = m_generation;
  QTimer::singleShot(m_options.reconnectDelaysMs.at(retry), this, [this, retry, generation] {
    if (generation != m_generation)
      return;
    connectOnce([this, retry, generation](const HubResult& result) {
      if (generation != m_generation)
        return;
      if (!result.ok) {
        reconnectStep(retry + 1, result.error);
        return;
      }
      m_keepAlive.start();
      m_serverTimeout.start();
      setState(State::Connected);
      Q_EMIT reconnected(m_connectionId);
    });
  });
}

void HubConnection::failPending(const QString& error) {
  // The table is emptied before any promise is completed, because a caller reacting to its failure
  // may change m_pending while this loop runs.
  const auto pending = std::exchange(m_pending, {});
  for (const auto& promise : pending)
    complete(promise, HubResult::failure(error));
}

void HubConnection::dropTransport() {
  // A half-received record must not be joined to the first bytes of the next socket.
  m_reader.reset();
  if (!m_transport)
    return;
  // The member is cleared and the signals cut before abort(), so that this deliberate end is not
  // taken for a lost connection. Deletion is deferred because the call may come from one of the
  // transport's own signals.
  HubTransport* transport = std::exchange(m_transport, nullptr);
  transport->disconnect(this);
  transport->abort();
  transport->deleteLater();
}

// False without a transport as well. invoke() turns that into a failed result; the keep-alive and
// the handshake ignore it and rely on their timeouts.
bool HubConnection::sendRaw(const QByteArray& data) {
  return m_transport && m_transport->send(data);
}

} // namespace murmela::hub
