#pragma once

#include "HubFraming.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace murmela::service {

struct ServiceContext;
class Router;

// The realtime hub: negotiate, the JSON hub protocol over WebSockets, groups and event delivery.
// Groups are "server:<id>", "channel:<id>" and "conversation:<id>"; every connection also reaches its
// user directly. Deliveries re-check that the receiver may see what is sent.
class ChatHub : public QObject {
  Q_OBJECT
public:
  explicit ChatHub(QObject* parent = nullptr);
  ~ChatHub() override;

  void setContext(ServiceContext* ctx) { m_ctx = ctx; }
  void registerRoutes(Router& router);
  void accept(std::unique_ptr<QWebSocket> socket);

  bool isOnline(const QString& userId) const { return m_userConnections.value(userId) > 0; }
  int connectionCount() const { return int(m_connections.size()); }

  using PayloadFor = std::function<QJsonObject(const QString& userId)>;
  void sendToUser(const QString& userId, const QString& target, const QJsonObject& payload);
  // Members of the server in its group; with a channel id only those who can view that channel.
  void sendToServer(const QString& serverId, const QString& target, const QJsonObject& payload,
                    const QString& channelId = {});
  void sendToServerEach(const QString& serverId, const QString& channelId, const QString& target,
                        const PayloadFor& payloadFor);
  void sendToChannel(const QString& channelId, const QString& target, const QJsonObject& payload,
                     const QString& exceptUserId = {});
  // Everyone sharing a server or a conversation with the user, the user's friends, and the user.
  void sendToAudienceOf(const QString& userId, const QString& target, const QJsonObject& payload);
  // Ends every connection of the user (access revoked); the client must not reconnect.
  void disconnectUser(const QString& userId);
  // Ends the connections opened with this sign-in (the session was revoked).
  void disconnectSession(const QString& sessionId);
  // Takes every connection of the user out of the group (membership ended).
  void leaveGroup(const QString& userId, const QString& group);
  // Roles, overwrites or memberships changed: forget cached view rights.
  void invalidateAccess() { m_viewCache.clear(); }

signals:
  void connectionsChanged();
  // First connection of a user opened / last one closed.
  void userOnline(const QString& userId);
  void userOffline(const QString& userId);

private:
  struct Connection {
    QString id;
    QString userId;
    QString sessionId;
    QWebSocket* socket = nullptr;
    bool handshakeDone = false;
    // Empty records are kept: before the handshake one is refused like any bad handshake.
    hub::RecordReader reader{hub::RecordReader::EmptyRecords::Keep};
    QSet<QString> groups;
    qint64 lastReceivedMs = 0;
  };

  void onText(Connection* c, const QString& text);
  void handleRecord(Connection* c, const QByteArray& record);
  void handleInvocation(Connection* c, const QJsonObject& message);
  QJsonValue invoke(Connection* c, const QString& target,
                    const QJsonArray& args); // throws std::runtime_error
  void drop(Connection* c);
  void tick();
  void send(Connection* c, const QByteArray& data);
  bool mayView(const QString& userId, const QString& channelId);
  bool isServerMember(const QString& userId, const QString& serverId);
  QList<Connection*> inGroup(const QString& group) const;

  ServiceContext* m_ctx = nullptr;
  QHash<QString, Connection*> m_connections; // by connection id
  QHash<QString, QString> m_negotiated;      // connection token → user id
  QHash<QString, int> m_userConnections;     // user id → open connections
  QHash<QString, QSet<Connection*>> m_groups;
  QHash<QString, bool> m_viewCache; // "user|channel"
  QTimer m_ticker;
  qint64 m_lastPingMs = 0;
};

} // namespace murmela::service
