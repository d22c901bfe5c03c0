/*
 * Runs a state's prepare step for the present layer and after each reload, and polls its ready
 * test until it holds.
 */
#include "ClientStateWatcher.h"

#include "app/ClientLayerHolder.h"

namespace murmela::diagnostics {

ClientStateWatcher::ClientStateWatcher(ClientLayerHolder& holder, ClientState state, int pollMilliseconds,
                                       QObject* parent) :
    QObject(parent),
    m_holder(holder), m_state(std::move(state)) {
  connect(&m_holder, &ClientLayerHolder::reloaded, this, &ClientStateWatcher::prepare);
  connect(&m_poll, &QTimer::timeout, this, &ClientStateWatcher::poll);
  prepare();
  m_poll.start(pollMilliseconds);
}

void ClientStateWatcher::prepare() {
  if (m_state.prepare && m_holder.current())
    m_state.prepare(m_holder.current()->context());
}

void ClientStateWatcher::poll() {
  ClientLayer* layer = m_holder.current();
  if (!layer || !layer->isLoaded() || !m_state.ready(layer->context()))
    return;
  // Stopped before the signal, so a slot that runs its own event loop cannot trigger a second one.
  m_poll.stop();
  Q_EMIT ready();
}

} // namespace murmela::diagnostics
