/*
 * Builds the tray icon and its menu, and translates clicks into the callbacks in Actions. Menu
 * entries are identified by their object names: create assigns them, and handleMenuEntry maps them
 * back to a callback. Logout and presence choices leave as JSON tray actions, while showing,
 * toggling and quitting call their callbacks directly. TrayMenuState holds the entries that change
 * later.
 */
#include "Tray.h"

#include "AppIdentity.h"

namespace murmela::host {

namespace {
// The id is stored as the object name, which both entry and the triggered handler rely on.
QAction* makeItem(QObject* parent, const QString& id, const QString& label, bool enabled,
                  bool checkable = false, bool checked = false) {
  auto* action = new QAction(label, parent);
  action->setObjectName(id);
  action->setEnabled(enabled);
  action->setCheckable(checkable);
  action->setChecked(checked);
  return action;
}
} // namespace

Tray::Tray(Actions actions) : m_actions(std::move(actions)) {}
Tray::~Tray() = default;

std::unique_ptr<Tray> Tray::create(const QIcon& icon, Actions actions, QString* error) {
  if (icon.isNull()) {
    if (error)
      *error = QStringLiteral("the application icon is missing");
    return nullptr;
  }
  std::unique_ptr<Tray> tray(new Tray(std::move(actions)));
  tray->m_menu = std::make_unique<QMenu>();
  tray->m_presenceMenu = std::make_unique<QMenu>(QStringLiteral("Durum değiştir"));
  QMenu* menu = tray->m_menu.get();

  QAction* show = makeItem(menu, QStringLiteral("show"), QStringLiteral("Murmela'i Göster"), true);
  // The order must match TrayMenuState::presenceValues, because the state pairs items and values
  // by index. "online" starts checked.
  std::array<QAction*, 4> presence = {
      makeItem(menu, QStringLiteral("presence_online"), QStringLiteral("Çevrim içi"), true, true, true),
      makeItem(menu, QStringLiteral("presence_idle"), QStringLiteral("Dışarıda"), true, true, false),
      makeItem(menu, QStringLiteral("presence_dnd"), QStringLiteral("Meşgul"), true, true, false),
      makeItem(menu, QStringLiteral("presence_offline"), QStringLiteral("Çevrim dışı"), true, true, false),
  };
  QAction* submenu = tray->m_presenceMenu->menuAction();
  // The presence submenu and logout start disabled; TrayMenuState::sync enables them once the
  // client reports a signed-in user.
  submenu->setEnabled(false);
  // The items are shown in the submenu but remain children of the main menu, which is where entry
  // searches.
  for (QAction* item : presence)
    tray->m_presenceMenu->addAction(item);
  QAction* logout = makeItem(menu, QStringLiteral("logout"), QStringLiteral("Çıkış yap"), false);
  QAction* quit = makeItem(menu, QStringLiteral("quit"), QStringLiteral("Uygulamayı kapat"), true);

  menu->addAction(show);
  menu->addAction(submenu);
  menu->addSeparator();
  menu->addAction(logout);
  menu->addAction(quit);

  tray->m_state = std::make_unique<TrayMenuState>(submenu, logout, presence);

  Tray* self = tray.get();
  // The submenu's own action is left out because it only opens the submenu and has no command.
  for (QAction* action : {show, logout, quit, presence[0], presence[1], presence[2], presence[3]}) {
    QObject::connect(action, &QAction::triggered, self,
                     [self, action] { self->handleMenuEntry(action->objectName()); });
  }
  // setContextMenu does not take ownership. m_icon is declared after the menus, so it is destroyed
  // before them.
  tray->m_icon = std::make_unique<QSystemTrayIcon>(icon);
  tray->m_icon->setToolTip(kProductName);
  tray->m_icon->setContextMenu(menu);
  QObject::connect(tray->m_icon.get(), &QSystemTrayIcon::activated, self,
                   [self](QSystemTrayIcon::ActivationReason reason) { self->handleActivation(reason); });
  tray->m_icon->show();
  return tray;
}

// Returns null for an id that no entry carries.
QAction* Tray::entry(const QString& id) const {
  return m_menu->findChild<QAction*>(id);
}

void Tray::handleMenuEntry(const QString& id) {
  if (id == QLatin1String("show")) {
    m_actions.showMainWindow();
  } else if (id == QLatin1String("quit")) {
    m_actions.quit();
  } else if (id == QLatin1String("logout")) {
    m_actions.sendTrayAction(trayAction(QStringLiteral("logout"), {}));
  } else if (id.startsWith(QLatin1String("presence_"))) {
    // Cuts off the 9 characters of the prefix, so "presence_idle" becomes "idle". The loop passes
    // on known values only, and anything else is ignored.
    const QString presence = id.mid(int(qstrlen("presence_")));
    for (const QString& value : TrayMenuState::presenceValues) {
      if (value == presence)
        handlePresenceMenuAction(value);
    }
  }
}

void Tray::handleActivation(QSystemTrayIcon::ActivationReason reason) {
  // Trigger is the primary button's release; double clicks, the secondary and middle buttons do nothing.
  if (reason == QSystemTrayIcon::Trigger)
    m_actions.toggleMainWindow();
}

// Clicking a checkable item flips its own mark first, so choosing the current presence again would
// clear it. Setting all four marks here restores exactly one.
void Tray::handlePresenceMenuAction(const QString& presence) {
  // The check mark moves before the client has acted on the choice.
  if (m_state)
    m_state->setPresence(presence);
  m_actions.sendTrayAction(trayAction(QStringLiteral("setPresence"), presence));
}

// A null string becomes JSON null, so logout yields {"kind": "logout", "presence": null}. An empty
// but non-null string would stay a string.
QJsonObject Tray::trayAction(const QString& kind, const QString& presence) {
  return QJsonObject{
      {QStringLiteral("kind"), kind},
      {QStringLiteral("presence"), presence.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(presence)}};
}

} // namespace murmela::host
