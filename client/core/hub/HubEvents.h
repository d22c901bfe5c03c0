#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

namespace murmela {

class AuthStore;
class HubStatusStore;
class RealtimeHub;

namespace hub {
class HubConnection;
}

// What the client does with each event the service pushes over the hub: the state containers it
// changes and the reloads it starts. Registered on every new connection before it starts.
class HubEvents : public QObject {
  Q_OBJECT
public:
  struct Parts {
    RealtimeHub* hub = nullptr;
    AuthStore* auth = nullptr;
    HubStatusStore* status = nullptr;
  };

  HubEvents(Parts parts, QObject* parent);

  void registerOn(hub::HubConnection* connection) const;
  // Handles one event as if it had arrived over the hub; unknown events are ignored.
  void dispatch(const QString& event, const QJsonObject& payload);
  QStringList events() const { return m_handlers.keys(); }

private:
  using Handler = std::function<void(const QJsonObject& payload)>;
  void add(const QString& event, Handler handler);

  void typingStarted(const QJsonObject& payload);
  void conversationTypingStarted(const QJsonObject& payload);

  Parts m_parts;
  QHash<QString, Handler> m_handlers;
};

} // namespace murmela
