#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace murmela::testing {

// A network manager that can keep answers back: requests sent while holding is on get their answer
// only after release(), so a test decides which of two overlapping loads answers last.
class HoldingNetwork : public QNetworkAccessManager {
  Q_OBJECT
public:
  using QNetworkAccessManager::QNetworkAccessManager;

  void setHolding(bool holding) { m_holding = holding; }
  int heldCount() const { return m_held.size(); }
  // Lets every held answer through, once the real one has arrived.
  void release();

protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;

private:
  bool m_holding = false;
  QList<QPointer<class HeldReply>> m_held;
};

} // namespace murmela::testing
