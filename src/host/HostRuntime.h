#pragma once

#include "CommandDispatcher.h"
#include "DesktopHostBridge.h"
#include "EngineUrlPolicy.h"
#include "HostConfig.h"
#include "MainWindow.h"
#include "NativeCommands.h"
#include "Tray.h"

#include <QShortcut>

#include <memory>

namespace murmela {
class ClientLayerHolder;
}

namespace murmela::host {

class PlatformServices;

// The main window with its bridge, tray and client layer. The tray comes before the client layer: the
// client's shell syncs the tray menu as it starts, and a sync without a tray is rejected.
class HostRuntime {
public:
  // config and services must outlive the runtime.
  HostRuntime(const HostConfig& config, const PlatformServices& services,
              bool acceptLocalDevelopmentCertificates);
  ~HostRuntime();

  // Builds the tray, shows the window, loads the client layer and applies "--hidden"; false with the
  // reason when the tray or the client layer cannot be built.
  bool start(const QStringList& arguments, QString* error);

  MainWindow& window() { return m_window; }
  DesktopHostBridge& bridge() { return m_bridge; }
  Tray* tray() const { return m_tray.get(); }
  ClientLayerHolder* client() const { return m_client.get(); }

private:
  NativeCommands m_nativeCommands;
  CommandDispatcher m_commands;
  MainWindow m_window;
  DesktopHostBridge m_bridge;
  QShortcut m_quitShortcut;
  QShortcut m_closeShortcut;
  EngineUrlPolicy m_urlPolicy;
  // Declared after the client layer so that the tray goes first, as the process ends.
  std::unique_ptr<ClientLayerHolder> m_client;
  std::unique_ptr<Tray> m_tray;
};

} // namespace murmela::host
