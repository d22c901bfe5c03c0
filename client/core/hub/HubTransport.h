#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

class QWebSocket;

namespace murmela::hub {

// The text channel a hub connection runs over. One transport carries one connection attempt; a new
// attempt gets a new transport. `lost` is emitted at most once, for a failed open as for a dropped line.
class HubTransport : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual void open(const QUrl& url) = 0;
  // Queues the text; false when the transport is not open.
  virtual bool send(const QByteArray& text) = 0;
  // Closes without waiting; no signal follows.
  virtual void abort() = 0;

Q_SIGNALS:
  void opened();
  void received(const QByteArray& data);
  void lost(const QString& reason);
};

class WebSocketTransport : public HubTransport {
  Q_OBJECT
public:
  explicit WebSocketTransport(QObject* parent = nullptr);

  void open(const QUrl& url) override;
  bool send(const QByteArray& text) override;
  void abort() override;

private:
  void reportLoss();

  QWebSocket* m_socket;
  bool m_lost = false;
};

} // namespace murmela::hub
