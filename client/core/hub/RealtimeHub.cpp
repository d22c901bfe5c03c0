/*
 * Runs one hub connection and brings the groups joined on it in line with the groups the client
 * wants. A start gets an access token, builds and opens a connection, then runs a pass of leave
 * and join calls; a reconnect runs the same pass with nothing counted as joined. Answers come in
 * callbacks, so two counters expose stale ones: m_epoch changes on teardown, m_groupRound when the
 * joined groups are forgotten. Callers that arrive during a start or a pass wait on it and share
 * its result.
 */
#include "RealtimeHub.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "WhenFinished.h"
#include "core/session/CredentialStore.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/session/PresenceService.h"
#include "core/session/Session.h"

#include <QDebug>
#include <QPromise>

#include <cmath>

namespace murmela {

using hub::HubConnection;

namespace {

using Promise = std::shared_ptr<QPromise<hub::HubResult>>;

// Shared because QPromise can only be moved, while the std::function callbacks that hold it must
// be copyable.
Promise newPromise() {
  auto promise = std::make_shared<QPromise<hub::HubResult>>();
  promise->start();
  return promise;
}

void complete(const Promise& promise, const hub::HubResult& result) {
  promise->addResult(result);
  promise->finish();
}

QFuture<hub::HubResult> ready(hub::HubResult result) {
  return QtFuture::makeReadyFuture(std::move(result));
}

const QString kDisconnected = QStringLiteral("disconnected");
const QString kConnecting = QStringLiteral("connecting");
const QString kConnected = QStringLiteral("connected");
const QString kError = QStringLiteral("error");
const QString kOffline = QStringLiteral("offline");

hub::HubResult replaced() {
  return hub::HubResult::failure(QStringLiteral("The hub connection was stopped."));
}

} // namespace

struct RealtimeHub::Waiters {
  quint64 round = 0; // the epoch of a start, the group round of a pass
  std::vector<Done> waiting;

  // The list is emptied before the callbacks run, so a callback that queues more work cannot
  // change the list being walked.
  void finish(const HubResult& result) {
    const auto callers = std::exchange(waiting, {});
    for (const Done& done : callers)
      done(result);
  }
};

// The timer is single-shot because measureHubLatency() arms it again on each run.
RealtimeHub::RealtimeHub(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {
  m_latencyTimer.setSingleShot(true);
  connect(&m_latencyTimer, &QTimer::timeout, this, &RealtimeHub::measureHubLatency);
}

RealtimeHub::~RealtimeHub() {
  // Ends the connection while this object can still hear the answers it was waiting for.
  teardown();
}

RealtimeHub* RealtimeHub::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->realtime());
}

void RealtimeHub::addEventHandlers(HandlerRegistration registration) {
  m_registrations.push_back(std::move(registration));
}

bool RealtimeHub::isConnected() const {
  return m_connection && m_connection->state() == HubConnection::State::Connected;
}

void RealtimeHub::setStatus(const QString& status) {
  m_parts.status->setStatus(status);
}

// Turns callback-style work into a future. The work has to call its Done: if the last copy is
// destroyed uncalled, the promise goes with it and the future ends cancelled, without a result.
QFuture<hub::HubResult> RealtimeHub::futureOf(const std::function<void(Done)>& work) {
  const Promise promise = newPromise();
  work([promise](const HubResult& result) { complete(promise, result); });
  return promise->future();
}

QFuture<hub::HubResult> RealtimeHub::startSignalR() {
  return futureOf([this](Done done) { start(std::move(done)); });
}

void RealtimeHub::start(Done done) {
  const auto token = m_parts.session->ensureAccessToken(false, 60);
  // The token may come after this object is gone, hence the guarded pointer. The caller is
  // answered even then, so its future does not stay open.
  token.onEnded([this, done, token, self = QPointer<RealtimeHub>(this)](bool dropped) {
    if (!self || dropped) {
      done(HubResult::failure(QStringLiteral("No access token.")));
      return;
    }
    if (!token.value() || !*token.value()) {
      setStatus(kDisconnected);
      m_parts.status->setLatency(std::nullopt);
      done(HubResult::failure(QStringLiteral("No access token.")));
      return;
    }
    // On a live connection a start comes down to a group pass, which also picks up wishes not yet
    // applied.
    if (isConnected()) {
      applyGroups(done);
      return;
    }
    if (m_start) {
      m_start->waiting.push_back(done);
      return;
    }
    // Reached without a live connection or a running start, so a connection that is closed or
    // still reconnecting is replaced. The teardown has to come before m_start is set: it would
    // answer and drop the new waiters, and it changes the epoch they are tied to.
    teardown();
    buildConnection();
    m_start = std::make_shared<Waiters>();
    m_start->round = m_epoch;
    m_start->waiting.push_back(done);
    attemptStart(m_epoch, false);
  });
}

void RealtimeHub::stopSignalR() {
  teardown();
  // Forgetting the wishes is what sets a stop apart from a bare teardown(), which keeps them for
  // the next connection.
  m_desiredServers.clear();
  m_desiredChannel.clear();
  m_desiredConversation.clear();
  setStatus(kDisconnected);
  m_parts.status->setLatency(std::nullopt);
  m_parts.presence->setOwnMemberStatus(kOffline);
}

QFuture<hub::HubResult> RealtimeHub::restartSignalR() {
  return futureOf([this](Done done) {
    const auto token = m_parts.session->ensureAccessToken(false, 30);
    token.onEnded([this, done, token, self = QPointer<RealtimeHub>(this)](bool dropped) {
      if (!self || dropped) {
        done(HubResult::failure(QStringLiteral("No access token.")));
        return;
      }
      if (!token.value() || !*token.value()) {
        stopSignalR();
        done(HubResult::failure(QStringLiteral("No access token.")));
        return;
      }
      // Without this teardown, start() would find a live connection and reuse it. start() then
      // asks for a token again, this time valid for 60 s more.
      teardown();
      start(done);
    });
  });
}

void RealtimeHub::teardown() {
  // The epoch moves first, so answers set off by stopping the old connection no longer match and
  // are dropped by their handlers.
  ++m_epoch;
  clearJoined();
  stopLatency();
  if (const auto waiters = std::exchange(m_start, nullptr))
    waiters->finish(replaced());
  if (!m_connection)
    return;
  HubConnection* old = std::exchange(m_connection, nullptr);
  // Cut off before stop(), so that the old connection's closed signal cannot reach onClosed() and
  // change the status of whatever follows.
  old->disconnect(this);
  old->stop();
  old->deleteLater();
}

// Empties what is joined but keeps what is desired, so the next pass joins everything again. The
// new round makes the pending answer of a running pass stale, and the callers of that pass are
// answered here with a failure.
void RealtimeHub::clearJoined() {
  ++m_groupRound;
  if (const auto run = std::exchange(m_groupRun, nullptr))
    run->finish(replaced());
  m_joinedServers.clear();
  m_joinedChannel.clear();
  m_joinedConversation.clear();
}

void RealtimeHub::buildConnection() {
  m_connection = new HubConnection(
      m_parts.hubUrl, m_parts.network, [this] { return accessTokenForAttempt(); }, m_options.connection,
      this);
  connect(m_connection, &HubConnection::reconnecting, this, &RealtimeHub::onReconnecting);
  connect(m_connection, &HubConnection::reconnected, this, &RealtimeHub::onReconnected);
  connect(m_connection, &HubConnection::closed, this, &RealtimeHub::onClosed);
  for (const HandlerRegistration& registration : m_registrations)
    registration(m_connection);
}

// Called by the connection when it needs a token. A missing token is handed over as an empty
// string, so the attempt gets an answer instead of waiting. The continuation does not use this
// object and needs no guard.
QFuture<QString> RealtimeHub::accessTokenForAttempt() {
  auto promise = std::make_shared<QPromise<QString>>();
  promise->start();
  const auto token = m_parts.session->ensureAccessToken(false, 60);
  token.onEnded([promise, token](bool) {
    promise->addResult(token.value() && *token.value() ? **token.value() : QString());
    promise->finish();
  });
  return promise->future();
}

void RealtimeHub::finishStart(quint64 epoch, const HubResult& result) {
  if (epoch != m_epoch || !m_start)
    return; // a teardown already answered the waiters
  // m_start is cleared before the waiters run, so a waiter that calls start() again is not added
  // to a start that is already over.
  std::exchange(m_start, nullptr)->finish(result);
}

void RealtimeHub::attemptStart(quint64 epoch, bool retried) {
  setStatus(kConnecting);
  // On a retry the connection may already be open, when it was a group call that failed
  // authorization. Then opening is skipped and the attempt goes straight on to the groups.
  QFuture<HubResult> opened = m_connection->state() == HubConnection::State::Disconnected
                                  ? m_connection->start()
                                  : ready(HubResult::success());
  hub::whenFinished(opened, this, [this, epoch, retried](const HubResult& result) {
    if (epoch != m_epoch)
      return;
    if (!result.ok) {
      failStart(epoch, retried, result);
      return;
    }
    setStatus(kConnected);
    startLatency();
    m_parts.presence->syncOwnPresence();
    // Taken before the pass, so that a failure can be told apart: a changed round means the groups
    // were forgotten meanwhile, an unchanged one on a live connection means a call was refused.
    const quint64 round = m_groupRound;
    applyGroups([this, epoch, retried, round](const HubResult& groups) {
      if (epoch != m_epoch)
        return;
      if (!groups.ok && (round != m_groupRound || !isConnected())) {
        finishStart(epoch, groups); // the connection was lost meanwhile: the reconnect owns the status
        return;
      }
      if (!groups.ok) {
        failStart(epoch, retried, groups);
        return;
      }
      finishStart(epoch, HubResult::success());
    });
  });
}

// Ends the start, or retries it once. Other failures give the error status at once. A first
// authorization failure refreshes the session and tries again under the same epoch, so the waiters
// stay queued; a second one, or a refresh without a result, ends as disconnected.
void RealtimeHub::failStart(quint64 epoch, bool retried, const HubResult& failure) {
  qWarning().noquote() << "[signalr] start failed:" << failure.error;
  m_parts.status->setLatency(std::nullopt);
  if (!failure.isAuthorizationFailure()) {
    setStatus(kError);
    finishStart(epoch, failure);
    return;
  }
  if (retried) {
    setStatus(kDisconnected);
    finishStart(epoch, failure);
    return;
  }
  const auto refreshed = m_parts.session->refreshSession();
  refreshed.onEnded([this, epoch, failure, refreshed, self = QPointer<RealtimeHub>(this)](bool) {
    if (!self || epoch != m_epoch)
      return;
    if (!refreshed.value() || !*refreshed.value()) {
      setStatus(kDisconnected);
      finishStart(epoch, failure);
      return;
    }
    attemptStart(epoch, true);
  });
}

void RealtimeHub::applyGroups(Done done) {
  if (!isConnected()) {
    done(HubResult::success()); // the next start or reconnect applies the wishes
    return;
  }
  // One pass runs at a time. A later caller needs no pass of its own, because the running one
  // reads the current wishes before each step.
  if (m_groupRun) {
    m_groupRun->waiting.push_back(std::move(done));
    return;
  }
  m_groupRun = std::make_shared<Waiters>();
  m_groupRun->round = m_groupRound;
  m_groupRun->waiting.push_back(std::move(done));
  nextGroupStep(m_groupRun);
}

// Each step is chosen afresh from the current wishes, so a wish recorded while a pass runs is applied by
// that same pass.
void RealtimeHub::nextGroupStep(const std::shared_ptr<Waiters>& run) {
  if (run != m_groupRun || run->round != m_groupRound)
    return; // answered by clearJoined()
  QString method, id;
  std::function<void()> apply;
  // Leaves come before joins, one call per step. With channel A and servers 1 and 2 joined, and
  // channel B and servers 2 and 3 wanted, the calls are LeaveChannel A, LeaveServer 1, JoinServer
  // 3, JoinChannel B.
  if (!m_joinedChannel.isEmpty() && m_joinedChannel != m_desiredChannel) {
    method = QStringLiteral("LeaveChannel");
    id = m_joinedChannel;
    apply = [this] { m_joinedChannel.clear(); };
  } else if (!m_joinedConversation.isEmpty() && m_joinedConversation != m_desiredConversation) {
    method = QStringLiteral("LeaveConversation");
    id = m_joinedConversation;
    apply = [this] { m_joinedConversation.clear(); };
  } else if (const QSet<QString> extra = m_joinedServers - m_desiredServers; !extra.isEmpty()) {
    method = QStringLiteral("LeaveServer");
    id = *extra.cbegin();
    apply = [this, id] { m_joinedServers.remove(id); };
  } else if (const QSet<QString> missing = m_desiredServers - m_joinedServers; !missing.isEmpty()) {
    method = QStringLiteral("JoinServer");
    id = *missing.cbegin();
    apply = [this, id] { m_joinedServers.insert(id); };
  } else if (!m_desiredChannel.isEmpty() && m_desiredChannel != m_joinedChannel) {
    method = QStringLiteral("JoinChannel");
    id = m_desiredChannel;
    apply = [this, id] { m_joinedChannel = id; };
  } else if (!m_desiredConversation.isEmpty() && m_desiredConversation != m_joinedConversation) {
    method = QStringLiteral("JoinConversation");
    id = m_desiredConversation;
    apply = [this, id] { m_joinedConversation = id; };
  } else {
    // Nothing differs any more, so the pass ends. m_groupRun is cleared first, so a waiter that
    // asks again starts a new pass.
    std::exchange(m_groupRun, nullptr)->finish(HubResult::success());
    return;
  }
  hub::whenFinished(m_connection->invoke(method, {id}), this,
                    [this, run, method, id, apply](const HubResult& result) {
                      if (run != m_groupRun || run->round != m_groupRound)
                        return;
                      // A failure ends the pass. Steps already confirmed stay recorded and the
                      // wishes stay as they are, so the next pass resumes at the remaining
                      // differences.
                      if (!result.ok) {
                        qWarning().noquote() << "[signalr]" << method << id << "failed:" << result.error;
                        std::exchange(m_groupRun, nullptr)->finish(result);
                        return;
                      }
                      // The joined state changes only after the service has confirmed the call.
                      apply();
                      nextGroupStep(run);
                    });
}

// Picks who carries out a wish that is already recorded. While a connection is reconnecting,
// applyGroups() reports success at once and onReconnected() does the joining.
void RealtimeHub::applyOrStart(Done done) {
  if (!m_parts.credentials->read(CredentialStore::accessTokenKey))
    done(HubResult::success()); // applied by the start after sign-in
  else if (m_start)
    m_start->waiting.push_back(std::move(done)); // the running start applies the wish
  else if (!m_connection || m_connection->state() == HubConnection::State::Disconnected)
    start(std::move(done));
  else
    applyGroups(std::move(done));
}

QFuture<hub::HubResult> RealtimeHub::joinServer(const QString& serverId) {
  m_desiredServers.insert(serverId);
  return futureOf([this](Done done) { applyOrStart(std::move(done)); });
}

QFuture<hub::HubResult> RealtimeHub::leaveServer(const QString& serverId) {
  m_desiredServers.remove(serverId);
  // Leaving a server does not open a connection; without one, dropping the id from both sets is
  // enough.
  if (!m_connection || m_connection->state() == HubConnection::State::Disconnected) {
    m_joinedServers.remove(serverId);
    return ready(HubResult::success());
  }
  return futureOf([this](Done done) { applyGroups(std::move(done)); });
}

QFuture<hub::HubResult> RealtimeHub::joinChannel(const QString& channelId) {
  m_desiredChannel = channelId;
  return futureOf([this](Done done) { applyOrStart(std::move(done)); });
}

QFuture<hub::HubResult> RealtimeHub::leaveChannel(const QString& channelId) {
  if (m_desiredChannel == channelId)
    m_desiredChannel.clear();
  // A join still in flight has not set m_joinedChannel, so this returns at once. When that join is
  // confirmed, the running pass sees the cleared wish and sends LeaveChannel.
  if (channelId.isEmpty() || m_joinedChannel != channelId)
    return ready(HubResult::success());
  return futureOf([this](Done done) { applyGroups(std::move(done)); });
}

QFuture<hub::HubResult> RealtimeHub::joinConversation(const QString& conversationId) {
  m_desiredConversation = conversationId;
  return futureOf([this](Done done) { applyOrStart(std::move(done)); });
}

QFuture<hub::HubResult> RealtimeHub::leaveConversation(const QString& conversationId) {
  if (m_desiredConversation == conversationId)
    m_desiredConversation.clear();
  if (conversationId.isEmpty() || m_joinedConversation != conversationId)
    return ready(HubResult::success());
  return futureOf([this](Done done) { applyGroups(std::move(done)); });
}

void RealtimeHub::sendTyping(const QString& channelId) {
  if (isConnected())
    m_connection->invoke(QStringLiteral("StartTyping"), {channelId});
}

void RealtimeHub::sendConversationTyping(const QString& conversationId) {
  if (isConnected())
    m_connection->invoke(QStringLiteral("StartConversationTyping"), {conversationId});
}

void RealtimeHub::receiveTyping(const QString& scopeId, const TypingEntry& entry) {
  if (scopeId.isEmpty() || entry.userId.isEmpty())
    return;
  m_parts.status->setTyping(scopeId, entry);
  // The separator keeps pairs distinct: without it, scope "ab" with user "c" and scope "a" with
  // user "bc" would share a timer.
  const QString key = scopeId + QChar(0x1f) + entry.userId;
  QTimer*& timer = m_typingTimers[key];
  if (!timer) {
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, key, scopeId, userId = entry.userId] {
      m_parts.status->clearTyping(scopeId, userId);
      // Taken out of the table first, so the next event makes a new timer. Deletion is deferred
      // because the timer is still emitting its signal.
      if (QTimer* done = m_typingTimers.take(key))
        done->deleteLater();
    });
  }
  // Starting a running timer restarts it, so each new event extends the entry by the full expiry
  // time.
  timer->start(m_options.typingExpiryMs);
}

void RealtimeHub::startLatency() {
  m_latencyTimer.stop();
  measureHubLatency();
}

void RealtimeHub::stopLatency() {
  m_latencyTimer.stop();
}

void RealtimeHub::measureHubLatency() {
  // Armed before the call, so measuring goes on even if no answer comes. An active timer also
  // marks measuring as switched on, which the answer checks below.
  m_latencyTimer.start(m_options.latencyIntervalMs);
  if (!isConnected()) {
    m_parts.status->setLatency(std::nullopt);
    return;
  }
  QElapsedTimer clock;
  clock.start();
  const quint64 epoch = m_epoch;
  hub::whenFinished(
      m_connection->invoke(QStringLiteral("Ping")), this, [this, clock, epoch](const HubResult& result) {
        // An answer that arrives after a stop or a lost connection says nothing about the current one.
        if (epoch != m_epoch || !m_latencyTimer.isActive())
          return;
        if (!result.ok) {
          m_parts.status->setLatency(std::nullopt);
          return;
        }
        // Nanoseconds to whole milliseconds, rounded: 12600000 ns is 12.6 ms and is shown as 13.
        m_parts.status->setLatency(std::max(0, int(std::lround(double(clock.nsecsElapsed()) / 1e6))));
      });
}

void RealtimeHub::onReconnecting() {
  stopLatency();
  setStatus(kConnecting);
  m_parts.status->setLatency(std::nullopt);
  m_parts.presence->setOwnMemberStatus(m_parts.preference->preference());
}

void RealtimeHub::onReconnected() {
  // The service forgets group membership along with the old connection.
  clearJoined();
  setStatus(kConnected);
  m_parts.presence->syncOwnPresence();
  const quint64 epoch = m_epoch, round = m_groupRound;
  applyGroups([this, epoch, round](const HubResult& groups) {
    // If the groups were forgotten again or the connection was lost during the pass, a later
    // reconnect or close sets the status, not this answer.
    if (epoch != m_epoch || round != m_groupRound || !isConnected())
      return;
    if (!groups.ok) {
      setStatus(kError);
      m_parts.status->setLatency(std::nullopt);
      return;
    }
    startLatency();
  });
}

// The closed connection object stays in m_connection until the next teardown; start() replaces it.
// The wishes are kept, so that start joins the groups again.
void RealtimeHub::onClosed() {
  clearJoined();
  stopLatency();
  setStatus(kDisconnected);
  m_parts.status->setLatency(std::nullopt);
  m_parts.presence->setOwnMemberStatus(kOffline);
}

} // namespace murmela
