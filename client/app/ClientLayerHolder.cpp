/*
 * Builds the client layer in the constructor and replaces it each time the layer's context asks
 * for a reload, handing the same session storage to each new layer.
 */
#include "ClientLayerHolder.h"

#include "core/ClientContext.h"

#include <QTimer>

namespace murmela {

ClientLayerHolder::ClientLayerHolder(QQuickWindow* window, HostBridge* bridge, ClientLayer::EngineSetup setup,
                                     QObject* parent) :
    QObject(parent),
    m_window(window), m_bridge(bridge), m_setup(std::move(setup)) {
  load();
}

ClientLayerHolder::~ClientLayerHolder() = default;

void ClientLayerHolder::load() {
  // The old layer is destroyed before its successor is built, so the two never share the window.
  m_layer.reset();
  m_layer = std::make_unique<ClientLayer>(m_window, m_bridge, m_setup, &m_sessionStorage);
  if (!m_layer->isLoaded())
    return;
  // Deferred: the request comes from code that belongs to the layer being destroyed.
  connect(
      m_layer->context(), &ClientContext::reloadRequested, this,
      [this] {
        QTimer::singleShot(0, this, [this] {
          ++m_reloads;
          load();
          Q_EMIT reloaded();
        });
      },
      Qt::SingleShotConnection);
}

} // namespace murmela
