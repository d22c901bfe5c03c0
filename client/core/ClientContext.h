#pragma once

#include "core/hub/HubEventHooks.h"
#include "core/session/SessionHooks.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QQmlEngine;

namespace murmela {

class AttachmentSaver;
class AuthApi;
class AuthStore;
class ConversationApi;
class ConversationStore;
class CredentialStore;
class ExternalLinkGuard;
class ExternalLinkStore;
class FriendsApi;
class FriendsStore;
class HostBridge;
class HubEvents;
class HubStatusStore;
class HttpTransport;
class InviteApi;
class LegalApi;
class LinkPreviewApi;
class LocalStorage;
class Localization;
class MessageApi;
class MessagePageLoader;
class MessageStore;
class NotificationApi;
class NotificationStore;
class PresencePreferenceStore;
class PresenceService;
class QuietReloaders;
class ReadStateStore;
class RealtimeHub;
class RestClient;
class ServerApi;
class ServerStore;
class ServerStructureLoader;
class Session;
class SettingsStore;
class StorageUploader;
class ToastStore;
class UserApi;
class VoiceRosterStore;
class VoiceStore;
class SessionStorage;
class WorkspaceStore;

// Owns everything of one client-layer lifetime. A reload of the client layer destroys it and builds a
// new one, so nothing of the client outlives it in a global.
class ClientContext : public QObject {
  Q_OBJECT
public:
  // What a test (or another embedding) may choose; anything left empty takes the program's default.
  struct Options {
    // The local store; empty means LocalStorage::defaultFilePath().
    QString storagePath;
    // The credential store, owned by the caller and outliving the context; null means the system store.
    CredentialStore* credentials = nullptr;
    // The service origin; unset means the one resolved from the command line, environment and build.
    std::optional<QUrl> serviceBaseUrl;
    // The network access manager, owned by the caller; null means one of the context's own.
    QNetworkAccessManager* network = nullptr;
    // The window's session storage, owned by the caller so that it outlives a reload of the client layer;
    // null means one of the context's own.
    SessionStorage* sessionStorage = nullptr;
  };

  // The program's context: local store in LocalStorage::defaultFilePath(), tokens in the system store.
  explicit ClientContext(HostBridge* bridge, QObject* parent = nullptr);
  // Tests: the local store in a file of the caller's choice and the tokens in memory.
  ClientContext(const QString& storagePath, HostBridge* bridge, QObject* parent = nullptr);
  ClientContext(const Options& options, HostBridge* bridge, QObject* parent = nullptr);
  ~ClientContext() override;

  // The context a QML engine was set up with; singletons of the QML module are looked up through it.
  static ClientContext* of(const QQmlEngine* engine);
  void attachTo(QQmlEngine* engine);

  HostBridge* hostBridge() const { return m_bridge; }
  bool isDesktopHost() const { return m_bridge != nullptr; }

  // Asks the owner of this client layer to destroy it and build a fresh one (the forced sign-out path).
  // Without an owner that listens, nothing happens.
  void requestReload() { Q_EMIT reloadRequested(); }

  ToastStore* toasts() const { return m_toasts; }
  HubStatusStore* hubStatus() const { return m_hubStatus; }
  ServerStore* servers() const { return m_servers; }
  ReadStateStore* readStates() const { return m_readStates; }
  MessageStore* messages() const { return m_messages; }
  // Fills MessageStore with channel history.
  MessagePageLoader* messagePages() const { return m_messagePages; }
  // Fills ServerStore and ReadStateStore with a server's structure.
  ServerStructureLoader* serverStructure() const { return m_serverStructure; }
  ConversationStore* conversations() const { return m_conversations; }
  FriendsStore* friends() const { return m_friends; }
  // Reset on sign-out, and by the workspace page when it closes.
  NotificationStore* notifications() const { return m_notifications; }
  // The quiet reloads the hub events start.
  QuietReloaders* quietReloaders() const { return m_quietReloaders; }
  WorkspaceStore* workspace() const { return m_workspace; }
  LocalStorage* localStorage() const { return m_localStorage; }
  SettingsStore* settings() const { return m_settings; }
  Localization* localization() const { return m_localization; }
  // The desktop layer's modules, installed into the context by that layer (installDesktopModules), since
  // the core cannot build what sits above it. Null until installed.
  struct DesktopModules {
    // The link waiting for confirmation, and the guard that asks for it and opens links.
    ExternalLinkStore* externalLinks = nullptr;
    ExternalLinkGuard* externalLinkGuard = nullptr;
    // Saving attachments to a file (through the host when there is one).
    AttachmentSaver* attachments = nullptr;
  };
  void setDesktopModules(const DesktopModules& modules) { m_desktop = modules; }
  bool hasDesktopModules() const { return m_desktop.externalLinks != nullptr; }
  ExternalLinkStore* externalLinks() const { return m_desktop.externalLinks; }
  ExternalLinkGuard* externalLinkGuard() const { return m_desktop.externalLinkGuard; }
  AttachmentSaver* attachments() const { return m_desktop.attachments; }

  // Session and service access.
  QUrl serviceBaseUrl() const { return m_serviceBaseUrl; }
  QUrl websiteBaseUrl() const { return m_websiteBaseUrl; }
  QNetworkAccessManager* network() const { return m_network; }
  CredentialStore* credentials() const { return m_credentials; }
  AuthStore* authStore() const { return m_authStore; }
  PresencePreferenceStore* presencePreference() const { return m_presencePreference; }
  PresenceService* presence() const { return m_presence; }
  Session* session() const { return m_session; }
  RealtimeHub* realtime() const { return m_realtime; }
  HubEvents* hubEvents() const { return m_hubEvents; }
  // What the hub's events need of the voice session and the desktop notifications, filled in by them.
  HubEventHooks& hubEventHooks() { return m_hubEventHooks; }
  VoiceRosterStore* voiceRosters() const { return m_voiceRosters; }
  // The joined voice room and the user's own voice flags.
  VoiceStore* voice() const { return m_voice; }
  // Per window: survives a reload of the client layer, not a restart of the program.
  SessionStorage* sessionStorage() const { return m_sessionStorage; }
  // The parts built later (hub, voice, server store) fill these in.
  SessionHooks& sessionHooks() { return m_hooks; }
  HttpTransport* httpTransport() const { return m_transport; }
  RestClient* api() const { return m_rest; }
  StorageUploader* storage() const { return m_uploader; }
  AuthApi* authApi() const { return m_authApi; }
  LegalApi* legalApi() const { return m_legalApi; }
  ServerApi* serverApi() const { return m_serverApi; }
  InviteApi* inviteApi() const { return m_inviteApi; }
  UserApi* userApi() const { return m_userApi; }
  FriendsApi* friendsApi() const { return m_friendsApi; }
  ConversationApi* conversationApi() const { return m_conversationApi; }
  MessageApi* messageApi() const { return m_messageApi; }
  LinkPreviewApi* linkPreviewApi() const { return m_linkPreviewApi; }
  NotificationApi* notificationApi() const { return m_notificationApi; }

  // The parts of the layers above the core that exist once per context (the shell's navigation, the
  // composer's drafts, ...), keyed by their type. The context owns them.
  template <typename T> T* part() const {
    return static_cast<T*>(m_parts.value(&T::staticMetaObject).data());
  }
  // The part of type T, made by make() on first use.
  template <typename T, typename Make> T* partOr(Make make) {
    if (T* existing = part<T>())
      return existing;
    T* made = make();
    addPart(&T::staticMetaObject, made);
    return made;
  }

  // State containers register their reset here as they are built; sign-out runs every reset whose owner
  // still exists, in the order of registration.
  void addSignOutReset(QObject* owner, std::function<void()> reset);
  void runSignOutResets();

Q_SIGNALS:
  void reloadRequested();

private:
  void buildSession(const Options& options);
  void addPart(const QMetaObject* type, QObject* part);

  struct SignOutReset {
    QPointer<QObject> owner;
    std::function<void()> reset;
  };

  HostBridge* m_bridge = nullptr;
  ToastStore* m_toasts = nullptr;
  HubStatusStore* m_hubStatus = nullptr;
  ServerStore* m_servers = nullptr;
  ReadStateStore* m_readStates = nullptr;
  ServerStructureLoader* m_serverStructure = nullptr;
  MessageStore* m_messages = nullptr;
  MessagePageLoader* m_messagePages = nullptr;
  ConversationStore* m_conversations = nullptr;
  FriendsStore* m_friends = nullptr;
  NotificationStore* m_notifications = nullptr;
  QuietReloaders* m_quietReloaders = nullptr;
  WorkspaceStore* m_workspace = nullptr;
  LocalStorage* m_localStorage = nullptr;
  SettingsStore* m_settings = nullptr;
  Localization* m_localization = nullptr;
  DesktopModules m_desktop;

  QUrl m_serviceBaseUrl;
  QUrl m_websiteBaseUrl;
  QNetworkAccessManager* m_network = nullptr;
  CredentialStore* m_credentials = nullptr;
  AuthStore* m_authStore = nullptr;
  PresencePreferenceStore* m_presencePreference = nullptr;
  PresenceService* m_presence = nullptr;
  Session* m_session = nullptr;
  RealtimeHub* m_realtime = nullptr;
  HubEvents* m_hubEvents = nullptr;
  HubEventHooks m_hubEventHooks;
  VoiceRosterStore* m_voiceRosters = nullptr;
  VoiceStore* m_voice = nullptr;
  SessionStorage* m_sessionStorage = nullptr;
  SessionHooks m_hooks;
  HttpTransport* m_transport = nullptr;
  RestClient* m_rest = nullptr;
  StorageUploader* m_uploader = nullptr;
  AuthApi* m_authApi = nullptr;
  LegalApi* m_legalApi = nullptr;
  ServerApi* m_serverApi = nullptr;
  InviteApi* m_inviteApi = nullptr;
  UserApi* m_userApi = nullptr;
  FriendsApi* m_friendsApi = nullptr;
  ConversationApi* m_conversationApi = nullptr;
  MessageApi* m_messageApi = nullptr;
  LinkPreviewApi* m_linkPreviewApi = nullptr;
  NotificationApi* m_notificationApi = nullptr;
  std::vector<SignOutReset> m_signOutResets;
  QHash<const QMetaObject*, QPointer<QObject>> m_parts;
};

} // namespace murmela
