/*
 * Wires the main window, command dispatcher, bridge, tray and client layer together. Construction
 * registers the commands and forwards window changes as bridge events; start() then builds the
 * tray, shows the window and loads the client, in that order. Tray actions also reach the client
 * side as bridge events.
 */
#include "HostRuntime.h"

#include "AppIcon.h"
#include "HostConfig.h"
#include "TrayCommands.h"
#include "app/ClientLayerHolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSystemTrayIcon>

namespace murmela::host {

// config.assets is dereferenced here, so it must be set even though HostConfig defaults it to
// null.
HostRuntime::HostRuntime(const HostConfig& config, const PlatformServices& services,
                         bool acceptLocalDevelopmentCertificates) :
    m_nativeCommands(NativeCommands::Options{acceptLocalDevelopmentCertificates, {}, {}, {}}),
    m_bridge(m_commands, services, config.allowList), m_quitShortcut(QKeySequence::Quit, &m_window),
    m_closeShortcut(QKeySequence::Close, &m_window), m_urlPolicy(*config.assets, config.policy) {
  // The tray is fetched through a callback because it does not exist until start() creates it;
  // before that the callback yields null.
  m_commands.registerCommand(QStringLiteral("sync_tray_menu_state"),
                             syncTrayMenuStateCommand([this] { return m_tray ? m_tray->state() : nullptr; }));
  m_nativeCommands.registerWith(m_commands);

  // The bridge is the connection's context and is destroyed before the window, so a late window
  // signal cannot reach a dead bridge.
  QObject::connect(&m_window, &QWindow::activeChanged, &m_bridge, [this] {
    m_bridge.emitEvent(QStringLiteral("window://focus-changed"), m_window.isActive());
  });
  QObject::connect(&m_window, &MainWindow::resized, &m_bridge, [this] {
    m_bridge.emitEvent(QStringLiteral("window://resized"),
                       QJsonObject{{QStringLiteral("width"), m_window.width()},
                                   {QStringLiteral("height"), m_window.height()}});
  });
  // Without a menu bar on Linux, the usual keys still quit and close the window.
  QObject::connect(&m_quitShortcut, &QShortcut::activated, &m_window, [] { QCoreApplication::exit(0); });
  QObject::connect(&m_closeShortcut, &QShortcut::activated, &m_window, [this] { m_window.close(); });
}

// Defined here because the header only forward-declares ClientLayerHolder, and unique_ptr needs
// the complete type to delete it.
HostRuntime::~HostRuntime() = default;

bool HostRuntime::start(const QStringList& arguments, QString* error) {
  m_tray = Tray::create(applicationIcon(),
                        {showMainWindow, toggleMainWindow,
                         [this](const QJsonObject& action) {
                           m_bridge.emitEvent(QStringLiteral("murmela://tray-action"), action);
                         },
                         [] { QCoreApplication::exit(0); }},
                        error);
  if (!m_tray)
    return false;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Hiding without a tray would leave no way back to the window.
    qWarning() << "[app] no system tray on this desktop: closing the window minimises it instead";
    m_window.setCloseBehaviour(MainWindow::CloseBehaviour::Minimise);
  }

  m_window.show();
  m_client = std::make_unique<ClientLayerHolder>(&m_window, &m_bridge,
                                                 [this](QQmlEngine& engine) { m_urlPolicy.install(engine); });
  // error is written without a null check, so callers must pass a valid pointer.
  if (!m_client->current()->isLoaded()) {
    *error = QStringLiteral("the client layer did not load: %1").arg(m_client->current()->errorString());
    return false;
  }
  // Runs after the close behaviour is settled: without a tray, "--hidden" minimises the window
  // instead of hiding it.
  if (hasHiddenFlag(arguments))
    m_window.conceal();
  return true;
}

} // namespace murmela::host
