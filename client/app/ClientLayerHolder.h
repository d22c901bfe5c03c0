#pragma once

#include "ClientLayer.h"
#include "core/storage/SessionStorage.h"

#include <memory>

namespace murmela {

// Keeps one client layer alive in a window and rebuilds it when the client asks for a reload; the
// window and the process stay.
class ClientLayerHolder : public QObject {
  Q_OBJECT
public:
  ClientLayerHolder(QQuickWindow* window, HostBridge* bridge, ClientLayer::EngineSetup setup = {},
                    QObject* parent = nullptr);
  ~ClientLayerHolder() override;

  ClientLayer* current() const { return m_layer.get(); }
  int reloads() const { return m_reloads; }

Q_SIGNALS:
  void reloaded();

private:
  void load();

  QQuickWindow* m_window;
  HostBridge* m_bridge;
  ClientLayer::EngineSetup m_setup;
  // Before the layer: it outlives every reload.
  SessionStorage m_sessionStorage;
  std::unique_ptr<ClientLayer> m_layer;
  int m_reloads = 0;
};

} // namespace murmela
