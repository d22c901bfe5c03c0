#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

namespace murmela {

class AuthStore;
class ConversationStore;
class FriendsStore;
class HubStatusStore;
class Localization;
class MessageStore;
class NotificationStore;
class QuietReloaders;
class ReadStateStore;
class RealtimeHub;
class ServerStore;
class ServerStructureLoader;
class ToastStore;
class VoiceRosterStore;
class WorkspaceStore;
struct HubEventHooks;

namespace hub {
class HubConnection;
}

// What the client does with each event the service pushes over the hub: the state containers it
// changes and the reloads it starts. Registered on every new connection before it starts. Handlers show
// nothing when something fails, except a failed forced voice move; reloads that fail leave the state.
class HubEvents : public QObject {
  Q_OBJECT
public:
  struct Parts {
    RealtimeHub* hub = nullptr;
    AuthStore* auth = nullptr;
    HubStatusStore* status = nullptr;
    ServerStore* servers = nullptr;
    ReadStateStore* readStates = nullptr;
    ServerStructureLoader* structure = nullptr;
    MessageStore* messages = nullptr;
    ConversationStore* conversations = nullptr;
    FriendsStore* friends = nullptr;
    NotificationStore* notifications = nullptr;
    QuietReloaders* reloaders = nullptr;
    VoiceRosterStore* voiceRosters = nullptr;
    const HubEventHooks* hooks = nullptr;
    ToastStore* toasts = nullptr;
    const Localization* localization = nullptr;
    WorkspaceStore* workspace = nullptr;
  };

  HubEvents(Parts parts, QObject* parent);

  void registerOn(hub::HubConnection* connection) const;
  // Handles one event as if it had arrived over the hub; unknown events are ignored.
  void dispatch(const QString& event, const QJsonObject& payload);
  QStringList events() const { return m_handlers.keys(); }

private:
  using Handler = std::function<void(const QJsonObject& payload)>;
  void add(const QString& event, Handler handler);
  QString me() const;
  QString channelInView() const;

  void newMessage(const QJsonObject& p);
  void userProfileUpdated(const QJsonObject& p);
  void serverDeparture(const QString& serverId);
  void notificationCreated(const QJsonObject& p);
  void voiceStateChanged(const QJsonObject& p);
  void conversationVoiceStateChanged(const QJsonObject& p);
  void voiceChannelMoveRequested(const QJsonObject& p);
  void conversationVoicePingReceived(const QJsonObject& p);

  Parts m_parts;
  QHash<QString, Handler> m_handlers;
};

} // namespace murmela
