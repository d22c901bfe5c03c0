/*
 * Builds the object graph of one client layer and wires its parts together. The constructors set
 * up local storage, settings and localization, settle which credential store to use and hand over
 * to buildSession(), which creates the rest in dependency order, because later parts take pointers
 * to earlier ones. Calls from early parts to later ones go through m_hooks, whose address is given
 * out before its members are filled. State containers register resets that sign-out runs in order.
 * The stored sign-in is read last, when everything is connected.
 */
#include "ClientContext.h"

#include "core/api/AuthApi.h"
#include "core/api/ConversationApi.h"
#include "core/api/FriendsApi.h"
#include "core/api/HttpTransport.h"
#include "core/api/InviteApi.h"
#include "core/api/LinkPreviewApi.h"
#include "core/api/MessageApi.h"
#include "core/api/NotificationApi.h"
#include "core/api/RestClient.h"
#include "core/api/ServerApi.h"
#include "core/api/ServiceEndpoints.h"
#include "core/api/StorageUpload.h"
#include "core/api/UserApi.h"
#include "core/hub/HubEvents.h"
#include "core/hub/RealtimeHub.h"
#include "core/hub/WhenFinished.h"
#include "core/session/AuthStore.h"
#include "core/session/CredentialStore.h"
#include "core/session/KeychainCredentialStore.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/session/PresenceService.h"
#include "core/session/Session.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/MessagePageLoader.h"
#include "core/state/MessageStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/VoiceStore.h"
#include "core/state/WorkspaceStore.h"
#include "core/storage/LocalStorage.h"
#include "core/storage/SessionStorage.h"
#include "core/storage/VoiceResume.h"
#include "i18n/Localization.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QQmlEngine>

namespace murmela {

namespace {
// attachTo() writes the context to the engine under this key and of() reads it back.
constexpr const char* kEngineProperty = "_murmelaClientContext";

// Read once while the context is built, so the application name has to be set before that.
QString credentialServiceName() {
  const QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Murmela") : name;
}
} // namespace

ClientContext::ClientContext(HostBridge* bridge, QObject* parent) :
    ClientContext(Options{}, bridge, parent) {}

// Members are initialised in the order the header declares them: storage, then settings, then
// localization, each of which needs the one before.
ClientContext::ClientContext(const QString& storagePath, HostBridge* bridge, QObject* parent) :
    QObject(parent), m_bridge(bridge), m_toasts(new ToastStore(this)),
    m_localStorage(new LocalStorage(storagePath, this)), m_settings(new SettingsStore(m_localStorage, this)),
    m_localization(new Localization(m_settings->localePreference(), this)) {
  // The path is already used up by the initialiser list, so only the credential store is passed
  // on. It is a child of the context and goes with it.
  Options options;
  options.credentials = new MemoryCredentialStore(this);
  buildSession(options);
}

ClientContext::ClientContext(const Options& options, HostBridge* bridge, QObject* parent) :
    QObject(parent), m_bridge(bridge), m_toasts(new ToastStore(this)),
    m_localStorage(new LocalStorage(
        options.storagePath.isEmpty() ? LocalStorage::defaultFilePath() : options.storagePath, this)),
    m_settings(new SettingsStore(m_localStorage, this)),
    m_localization(new Localization(m_settings->localePreference(), this)) {
  Options resolved = options;
  // buildSession() uses the store without a null check, so one is settled here. The default store
  // belongs to the context; one passed in keeps its owner.
  if (!resolved.credentials)
    resolved.credentials = new KeychainCredentialStore(credentialServiceName(), this);
  buildSession(resolved);
}

// The members, m_hooks among them, are gone before QObject deletes the child objects. Destructors
// of the children must therefore not use the hooks.
ClientContext::~ClientContext() = default;

void ClientContext::buildSession(const Options& options) {
  // The constructor passed only the initial preference; this connection carries later changes
  // over.
  connect(m_settings, &SettingsStore::localePreferenceChanged, m_localization,
          [this] { m_localization->setPreference(m_settings->localePreference()); });
  const ServiceEndpoints endpoints = ServiceEndpoints::current();
  // The option replaces the service origin only; the website address still comes from the resolved
  // endpoints.
  m_serviceBaseUrl = options.serviceBaseUrl.value_or(endpoints.serviceBaseUrl);
  m_websiteBaseUrl = endpoints.websiteBaseUrl;
  m_network = options.network ? options.network : new QNetworkAccessManager(this);
  m_credentials = options.credentials;
  m_authStore = new AuthStore(m_credentials, m_localStorage, this);
  m_presencePreference = new PresencePreferenceStore(m_localStorage, this);
  m_transport = new HttpTransport(m_network, m_serviceBaseUrl, this);
  // Session gets the address of m_hooks while this function has yet to fill it; the hooks are
  // assigned further down, once their targets exist. The two callbacks lead back to
  // requestReload() and runSignOutResets().
  m_session = new Session({m_transport, m_credentials, m_localStorage, m_authStore, m_presencePreference,
                           &m_hooks, [this] { requestReload(); }, [this] { runSignOutResets(); }},
                          this);
  m_rest = new RestClient(m_transport, m_session, this);
  m_uploader = new StorageUploader(m_network, m_bridge, this);
  m_authApi = new AuthApi(m_rest, m_credentials, this);
  m_legalApi = new LegalApi(m_rest, this);
  m_serverApi = new ServerApi(m_rest, this);
  m_inviteApi = new InviteApi(m_rest, this);
  m_userApi = new UserApi(m_rest, this);
  m_friendsApi = new FriendsApi(m_rest, this);
  m_conversationApi = new ConversationApi(m_rest, this);
  m_messageApi = new MessageApi(m_rest, this);
  m_linkPreviewApi = new LinkPreviewApi(m_rest, this);
  m_notificationApi = new NotificationApi(m_rest, this);
  m_presence = new PresenceService(
      {m_authStore, m_presencePreference, m_session, m_userApi, &m_hooks, m_toasts, m_localization}, this);

  m_hubStatus = new HubStatusStore(this);
  addSignOutReset(m_hubStatus, [store = m_hubStatus] { store->reset(); });
  // Asks the store at the time of the call, so the caller gets the current status and not the one
  // at construction.
  m_hooks.hubStatus = [store = m_hubStatus] { return store->status(); };

  m_servers = new ServerStore(this);
  m_readStates = new ReadStateStore(this);
  m_serverStructure =
      new ServerStructureLoader({m_serverApi, m_servers, m_readStates, m_toasts, m_localization}, this);
  // Registered before the resets of the two stores this loader fills, so sign-out resets the
  // loader first and empties the stores after it. The message page loader and its store follow the
  // same order.
  addSignOutReset(m_serverStructure, [loader = m_serverStructure] { loader->reset(); });
  addSignOutReset(m_servers, [store = m_servers] { store->reset(); });
  addSignOutReset(m_readStates, [store = m_readStates] { store->reset(); });
  m_messages = new MessageStore(this);
  m_messagePages = new MessagePageLoader(m_messageApi, m_messages, this);
  addSignOutReset(m_messagePages, [loader = m_messagePages] { loader->reset(); });
  addSignOutReset(m_messages, [store = m_messages] { store->reset(); });
  m_conversations = new ConversationStore(this);
  addSignOutReset(m_conversations, [store = m_conversations] { store->reset(); });
  m_friends = new FriendsStore(this);
  addSignOutReset(m_friends, [store = m_friends] { store->reset(); });
  m_notifications = new NotificationStore(this);
  addSignOutReset(m_notifications, [store = m_notifications] { store->reset(); });
  m_quietReloaders = new QuietReloaders({m_session, m_friends, m_conversations}, this);
  addSignOutReset(m_quietReloaders, [reloaders = m_quietReloaders] { reloaders->dropPending(); });
  m_hooks.updateMemberStatus = [store = m_servers](const QString& userId, const QString& status) {
    store->updateMemberStatus(userId, status);
  };

  QUrl hubUrl = m_serviceBaseUrl;
  QString hubPath = hubUrl.path();
  // Trailing slashes are cut so that the joined path has no double slash: "/api/" becomes
  // "/api/hubs/chat", and a bare "/" becomes "/hubs/chat".
  while (hubPath.endsWith(QLatin1Char('/')))
    hubPath.chop(1);
  hubUrl.setPath(hubPath + QStringLiteral("/hubs/chat"));
  m_realtime = new RealtimeHub(
      {m_session, m_credentials, m_hubStatus, m_presence, m_presencePreference, m_network, hubUrl}, this);
  m_voiceRosters = new VoiceRosterStore(this);
  addSignOutReset(m_voiceRosters, [store = m_voiceRosters] { store->reset(); });
  m_voice = new VoiceStore(m_voiceRosters, this);
  addSignOutReset(m_voice, [store = m_voice] { store->resetConnection(); });
  m_sessionStorage = options.sessionStorage ? options.sessionStorage : new SessionStorage(this);
  m_hooks.clearVoiceResume = [storage = m_sessionStorage] { clearVoiceResume(storage); };
  connect(m_serverStructure, &ServerStructureLoader::voiceChannelsLoaded, m_voiceRosters,
          [store = m_voiceRosters](const VoiceChannelsSnapshot& snapshot) {
            // A channel whose list is empty gets no entry in this hash. Its id still reaches the
            // store through voiceChannelIds.
            QHash<QString, QList<VoiceParticipant>> rosters;
            for (auto it = snapshot.participants.cbegin(); it != snapshot.participants.cend(); ++it)
              for (const VoiceParticipantSummary& p : it.value())
                rosters[it.key()].append(VoiceParticipant::reported(p.userId, p.displayName, p.avatarUrl));
            store->setChannelParticipantsSnapshot(snapshot.voiceChannelIds, rosters);
          });
  m_workspace = new WorkspaceStore(this);
  addSignOutReset(m_workspace, [store = m_workspace] { store->reset(); });
  // Built after all the stores it is given, since it takes their pointers as they are at this
  // moment.
  m_hubEvents =
      new HubEvents({m_realtime, m_authStore, m_hubStatus, m_servers, m_readStates, m_serverStructure,
                     m_messages, m_conversations, m_friends, m_notifications, m_quietReloaders,
                     m_voiceRosters, &m_hubEventHooks, m_toasts, m_localization, m_workspace},
                    this);
  m_realtime->addEventHandlers(
      [events = m_hubEvents](hub::HubConnection* connection) { events->registerOn(connection); });
  // Stopping does not wait for a result: done() runs as soon as stopSignalR() returns.
  m_hooks.stopRealtime = [hub = m_realtime](SessionHooks::Done done) {
    hub->stopSignalR();
    done();
  };
  // Here done() waits until the restart has finished. The result is ignored, so done() runs after
  // a failed restart too.
  m_hooks.restartRealtime = [hub = m_realtime](SessionHooks::Done done) {
    hub::whenFinished(hub->restartSignalR(), hub, [done](const hub::HubResult&) { done(); });
  };

  // The stored sign-in is restored once the credential store has been read.
  if (m_credentials->isLoaded())
    m_authStore->initFromStorage();
  else
    connect(m_credentials, &CredentialStore::loaded, m_authStore, &AuthStore::initFromStorage,
            Qt::SingleShotConnection);
}

// The owner is held weakly. A null owner counts as one that is gone, so its reset would be
// discarded without running.
void ClientContext::addSignOutReset(QObject* owner, std::function<void()> reset) {
  m_signOutResets.push_back({owner, std::move(reset)});
}

void ClientContext::runSignOutResets() {
  std::erase_if(m_signOutResets, [](const SignOutReset& entry) { return !entry.owner; });
  // Runs over a copy, because a reset may itself register another and so reallocate the vector.
  // Such a newcomer waits for the next sign-out.
  const auto resets = m_signOutResets;
  for (const SignOutReset& entry : resets) {
    // Checked again because an earlier reset in this run may have destroyed the owner.
    if (entry.owner)
      entry.reset();
  }
}

ClientContext* ClientContext::of(const QQmlEngine* engine) {
  if (!engine)
    return nullptr;
  // An engine that was never attached has no such property; the empty value turns into a null
  // pointer and the result is null.
  return qobject_cast<ClientContext*>(engine->property(kEngineProperty).value<QObject*>());
}

void ClientContext::addPart(const QMetaObject* type, QObject* part) {
  if (part->parent() != this)
    part->setParent(this);
  // A second part of the same type replaces the entry, while the earlier one stays a child of the
  // context. Entries are weak, so partOr() makes a new part once the old one is deleted.
  m_parts.insert(type, part);
}

void ClientContext::attachTo(QQmlEngine* engine) {
  // Has to happen before QML objects complete, since ContextBound looks the context up then. It is
  // stored as QObject*, the type of() asks for.
  engine->setProperty(kEngineProperty, QVariant::fromValue<QObject*>(this));
  m_localization->attachTo(engine);
}

} // namespace murmela
