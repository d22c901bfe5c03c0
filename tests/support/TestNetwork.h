#pragma once

#include "RecordingNetwork.h"

#include <QPointer>

namespace murmela::testing {

class HeldReply;

// Notes every request. Can also send the requests of one path to a closed port while `failing` is set,
// so that a read fails for real (no answer) while the others reach the service; and keep answers back
// while holding, so that a test decides which of two overlapping loads answers last.
class TestNetwork : public RecordingNetwork {
  Q_OBJECT
public:
  using RecordingNetwork::RecordingNetwork;
  QString failingPath; // e.g. "/api/servers"
  bool failing = false;
  int finished = 0; // replies that ended, failed ones included

  void setHolding(bool holding) { m_holding = holding; }
  int heldCount() const { return m_held.size(); }
  // Lets every held answer through, once the real one has arrived.
  void release();

protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;

private:
  bool m_holding = false;
  QList<QPointer<HeldReply>> m_held;
};

} // namespace murmela::testing
