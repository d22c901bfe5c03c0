#pragma once

#include "core/api/tests/support/RecordingNetwork.h"

namespace murmela::testing {

// Notes every request, and sends the requests of a chosen path to a closed port while `failing` is set,
// so that a read fails for real (no answer) while the others reach the service.
class TestNetwork : public RecordingNetwork {
  Q_OBJECT
public:
  using RecordingNetwork::RecordingNetwork;
  QString failingPath; // e.g. "/api/servers"
  bool failing = false;
  int finished = 0; // replies that ended, failed ones included

protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;
};

} // namespace murmela::testing
