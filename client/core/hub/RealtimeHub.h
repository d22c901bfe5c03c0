#pragma once

#include "HubConnection.h"
#include "core/state/HubStatusStore.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace murmela {

class CredentialStore;
class PresencePreferenceStore;
class PresenceService;
class Session;

// The client's one realtime hub connection: starting (one start at a time, one session refresh after an
// authorization failure), restarting and stopping it, the hub groups the client wants and has joined,
// the latency measurement, typing notifications, and the status the rest of the client sees in
// HubStatusStore.
class RealtimeHub : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using HubResult = hub::HubResult;

  struct Parts {
    Session* session = nullptr;
    CredentialStore* credentials = nullptr;
    HubStatusStore* status = nullptr;
    PresenceService* presence = nullptr;
    PresencePreferenceStore* preference = nullptr;
    QNetworkAccessManager* network = nullptr;
    QUrl hubUrl;
  };
  struct Options {
    hub::HubConnection::Options connection;
    int latencyIntervalMs = 20000;
    int typingExpiryMs = 3000;
  };
  // Registers event handlers on a newly built connection, before it starts.
  using HandlerRegistration = std::function<void(hub::HubConnection* connection)>;

  RealtimeHub(Parts parts, QObject* parent);
  ~RealtimeHub() override;
  static RealtimeHub* create(QQmlEngine* qml, QJSEngine* js);

  // Applies to connections built from now on.
  void setOptions(const Options& options) { m_options = options; }
  const Options& options() const { return m_options; }
  void addEventHandlers(HandlerRegistration registration);

  // Every call returns a future of its own (a QFuture takes one continuation).
  // Starts or reuses the connection; concurrent calls share one start. Completes with the outcome.
  Q_INVOKABLE QFuture<murmela::hub::HubResult> startSignalR();
  // Stops the connection and forgets every group; the status becomes disconnected.
  Q_INVOKABLE void stopSignalR();
  // With a token valid for 30 s more: a new connection keeping the wished-for groups; else a stop.
  Q_INVOKABLE QFuture<murmela::hub::HubResult> restartSignalR();

  // Group wishes. A failure while applying them outside a start reaches only the returned future.
  Q_INVOKABLE QFuture<murmela::hub::HubResult> joinServer(const QString& serverId);
  Q_INVOKABLE QFuture<murmela::hub::HubResult> leaveServer(const QString& serverId);
  Q_INVOKABLE QFuture<murmela::hub::HubResult> joinChannel(const QString& channelId);
  Q_INVOKABLE QFuture<murmela::hub::HubResult> leaveChannel(const QString& channelId);
  Q_INVOKABLE QFuture<murmela::hub::HubResult> joinConversation(const QString& conversationId);
  Q_INVOKABLE QFuture<murmela::hub::HubResult> leaveConversation(const QString& conversationId);

  // Only while connected; otherwise nothing is sent.
  Q_INVOKABLE void sendTyping(const QString& channelId);
  Q_INVOKABLE void sendConversationTyping(const QString& conversationId);
  // A typing event: the entry shows in the scope's list until no new event of that user came for the
  // expiry time.
  void receiveTyping(const QString& scopeId, const TypingEntry& entry);

  // One latency measurement now; the next follows after the interval.
  void measureHubLatency();

  hub::HubConnection* connection() const { return m_connection; }
  QSet<QString> desiredServerIds() const { return m_desiredServers; }
  QSet<QString> joinedServerIds() const { return m_joinedServers; }
  QString joinedChannelId() const { return m_joinedChannel; }
  QString joinedConversationId() const { return m_joinedConversation; }

private:
  // Callers waiting for one shared piece of work (a start, a pass over the groups).
  using Done = std::function<void(const HubResult&)>;
  struct Waiters;

  static QFuture<HubResult> futureOf(const std::function<void(Done)>& work);
  bool isConnected() const;
  void setStatus(const QString& status);
  void start(Done done);
  void teardown();
  void clearJoined();
  void buildConnection();
  QFuture<QString> accessTokenForAttempt();
  void attemptStart(quint64 epoch, bool retried);
  void finishStart(quint64 epoch, const HubResult& result);
  void failStart(quint64 epoch, bool retried, const HubResult& failure);
  void applyGroups(Done done);
  void nextGroupStep(const std::shared_ptr<Waiters>& run);
  void applyOrStart(Done done);
  void startLatency();
  void stopLatency();

  void onReconnecting();
  void onReconnected();
  void onClosed();

  Parts m_parts;
  Options m_options;
  std::vector<HandlerRegistration> m_registrations;

  hub::HubConnection* m_connection = nullptr;
  quint64 m_epoch = 0;      // bumped whenever the connection is torn down
  quint64 m_groupRound = 0; // bumped whenever the service forgets our groups
  std::shared_ptr<Waiters> m_start;
  std::shared_ptr<Waiters> m_groupRun;

  QSet<QString> m_desiredServers;
  QSet<QString> m_joinedServers;
  QString m_desiredChannel, m_joinedChannel;
  QString m_desiredConversation, m_joinedConversation;

  QTimer m_latencyTimer;
  QHash<QString, QTimer*> m_typingTimers;
};

} // namespace murmela
