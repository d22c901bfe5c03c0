/*
 * Connects the sign-in state to the parts of the client that depend on it and passes their
 * requests on. The constructor does the wiring: a change of sign-in updates the stage, closes the
 * quick switcher on sign-out, and starts or stops push-to-talk. Entries picked in the switcher and
 * servers opened by deep links both end in Navigation, which is looked up at the time of the call.
 * With a host bridge, the tray menu is told the sign-in and presence state, and its actions come
 * back as JSON to become a logout or a presence change.
 */
#include "Shell.h"

#include "DeepLinkRouter.h"
#include "Navigation.h"
#include "QuickSwitcher.h"
#include "core/ClientContext.h"
#include "core/QmlSingleton.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/session/Presence.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/session/PresenceService.h"
#include "core/state/ConversationStore.h"
#include "core/state/KeyedListModel.h"
#include "core/state/ServerStore.h"
#include "desktop/PushToTalkService.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QJsonObject>

namespace murmela {

Shell::Shell(ClientContext* context) :
    QObject(context), m_context(context), m_quickSwitcher(new QuickSwitcherModel(this)),
    m_deepLinks(new DeepLinkRouter(context, this)) {
  AuthStore* auth = m_context->authStore();
  connect(auth, &AuthStore::readyChanged, this, &Shell::stageChanged);
  connect(auth, &AuthStore::isAuthenticatedChanged, this, &Shell::stageChanged);
  // Signed out, the switcher has nothing to offer and does not stay open.
  connect(auth, &AuthStore::isAuthenticatedChanged, this, [this] {
    if (!m_context->authStore()->isAuthenticated())
      m_quickSwitcher->close();
  });

  wireQuickSwitcher();
  m_deepLinks->setOpener(
      {[this](const Server& server) { Navigation::of(m_context)->openJoinedServer(server); },
       [this](const QString& serverId) { Navigation::of(m_context)->openJoinedServerById(serverId); }});

  m_quickSwitcher->setLanguage(m_context->localization()->currentLanguage());
  connect(m_context->localization(), &Localization::languageChanged, this,
          [this] { m_quickSwitcher->setLanguage(m_context->localization()->currentLanguage()); });

  // syncTrayMenuState() uses the bridge without checking it, so it may be connected and called
  // only inside this block.
  if (HostBridge* bridge = m_context->hostBridge()) {
    connect(auth, &AuthStore::isAuthenticatedChanged, this, &Shell::syncTrayMenuState);
    connect(m_context->presencePreference(), &PresencePreferenceStore::preferenceChanged, this,
            &Shell::syncTrayMenuState);
    // The signals report changes only; this call gives the tray its starting state.
    syncTrayMenuState();
    m_trayActions = HostEventSubscription(bridge, QStringLiteral("murmela://tray-action"),
                                          [this](const QJsonValue& payload) { handleTrayAction(payload); });
  }
  // Comes after setOpener(), so that a link handled at once has somewhere to go.
  m_deepLinks->start();

  // Push-to-talk is registered with the host only while someone is signed in.
  const auto syncPushToTalk = [this] {
    PushToTalkService* pushToTalk = PushToTalkService::of(m_context);
    if (m_context->authStore()->isAuthenticated())
      pushToTalk->start();
    else
      pushToTalk->stop();
  };
  connect(auth, &AuthStore::isAuthenticatedChanged, this, syncPushToTalk);
  // Covers a user who is already signed in when the shell is made.
  syncPushToTalk();
}

Shell::~Shell() = default;

// The context is also the shell's QObject parent, so the shell is deleted along with it.
Shell* Shell::of(ClientContext* context) {
  return context->partOr<Shell>([context] { return new Shell(context); });
}

// QML gets the same shell as C++ callers of of(), not an instance of its own.
Shell* Shell::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(of(ClientContext::of(qml)));
}

void Shell::wireQuickSwitcher() {
  // Runs at each read of the source, so it takes the lists, user and language as they are then,
  // not as they were at wiring.
  m_quickSwitcher->setEntrySource([this] {
    const ServerStore* servers = m_context->servers();
    return buildQuickSwitcherEntries(
        servers->servers(), [servers](const QString& serverId) { return servers->channels(serverId); },
        m_context->conversations()->summaries(), m_context->authStore()->currentUserId().value_or(QString()),
        m_context->localization()->currentLanguage());
  });
  connect(
      m_quickSwitcher, &QuickSwitcherModel::entryActivated, this,
      [this](const QuickSwitcherEntry& entry) { Navigation::of(m_context)->openQuickSwitcherEntry(entry); });
  // The rows follow the lists while the switcher is open.
  ServerStore* servers = m_context->servers();
  connect(servers, &ServerStore::serversChanged, m_quickSwitcher, &QuickSwitcherModel::refresh);
  connect(servers, &ServerStore::channelsChanged, m_quickSwitcher, &QuickSwitcherModel::refresh);
  KeyedListModelBase* conversations = m_context->conversations()->summariesModel();
  const auto refresh = [this] { m_quickSwitcher->refresh(); };
  // The conversations come as a list model, which reports additions, removals, edits and resets by
  // separate signals.
  connect(conversations, &QAbstractItemModel::rowsInserted, m_quickSwitcher, refresh);
  connect(conversations, &QAbstractItemModel::rowsRemoved, m_quickSwitcher, refresh);
  connect(conversations, &QAbstractItemModel::dataChanged, m_quickSwitcher, refresh);
  connect(conversations, &QAbstractItemModel::modelReset, m_quickSwitcher, refresh);
}

// Empty until the auth store is ready, so neither stage is reported before the sign-in state is
// known.
QString Shell::stage() const {
  const AuthStore* auth = m_context->authStore();
  if (!auth->isReady())
    return {};
  return auth->isAuthenticated() ? QStringLiteral("workspace") : QStringLiteral("signIn");
}

void Shell::syncTrayMenuState() {
  const QJsonObject args{
      {QStringLiteral("isAuthenticated"), m_context->authStore()->isAuthenticated()},
      {QStringLiteral("presencePreference"), m_context->presencePreference()->preference()}};
  m_context->hostBridge()
      ->invoke(QStringLiteral("sync_tray_menu_state"), args)
      .then(this, [](const HostResult& result) {
        if (!result.ok)
          qWarning().noquote() << "[app] tray menu sync failed:" << result.error;
      });
}

void Shell::handleTrayAction(const QJsonValue& payload) {
  // A payload that is not an object becomes an empty one, whose kind matches nothing, so it has no
  // effect.
  const QJsonObject action = payload.toObject();
  const QString kind = action.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("logout")) {
    m_context->authStore()->logout();
    return;
  }
  const QJsonValue presence = action.value(QStringLiteral("presence"));
  // An unknown or missing presence is ignored and leaves the current one in place.
  if (kind == QLatin1String("setPresence") && presence.isString() && presence::isKnown(presence.toString()))
    m_context->presence()->setPresence(presence.toString());
}

void Shell::reconnect() {
  if (m_reconnecting)
    return;
  // Set before either path starts, so that a done() called at once clears the flag; set
  // afterwards, it would stay on and block later calls.
  setReconnecting(true);
  // The override may hold done() for longer than the shell lives; the pointer is then null and the
  // call does nothing.
  QPointer<Shell> self(this);
  auto done = [self] {
    if (self)
      self->setReconnecting(false);
  };
  if (m_reconnectOverride) {
    m_reconnectOverride(done);
    return;
  }
  // The result is not looked at: a failed restart also clears the flag, which lets reconnect() run
  // again.
  m_context->realtime()->restartSignalR().then(this, [done](const hub::HubResult&) { done(); });
}

void Shell::setReconnecting(bool running) {
  if (running == m_reconnecting)
    return;
  m_reconnecting = running;
  Q_EMIT reconnectingChanged();
}

} // namespace murmela
