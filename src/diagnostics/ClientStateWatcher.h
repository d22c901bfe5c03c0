#pragma once

#include "ClientState.h"

#include <QObject>
#include <QTimer>

namespace murmela {
class ClientLayerHolder;
}

namespace murmela::diagnostics {

// Waits for a client state across reloads: prepares it in every layer the holder builds and asks the
// holder's current layer, on each poll, whether it is ready.
class ClientStateWatcher : public QObject {
  Q_OBJECT
public:
  ClientStateWatcher(ClientLayerHolder& holder, ClientState state, int pollMilliseconds,
                     QObject* parent = nullptr);

Q_SIGNALS:
  // Emitted once.
  void ready();

private:
  void prepare();
  void poll();

  ClientLayerHolder& m_holder;
  ClientState m_state;
  QTimer m_poll;
};

} // namespace murmela::diagnostics
