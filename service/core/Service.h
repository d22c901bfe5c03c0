#pragma once

#include "ServiceConfig.h"

#include <QObject>

#include <memory>

namespace murmela::service {

class ChatHub;

// The whole local service: database, REST routes, storage and hub on one listening socket.
class Service : public QObject {
  Q_OBJECT
public:
  explicit Service(ServiceConfig config, QObject* parent = nullptr);
  ~Service() override;

  // Opens and migrates the data dir, seeds when asked, starts listening. False with a reason on failure.
  bool start(QString* error);
  quint16 port() const;
  QString publicUrl() const;
  ChatHub& hub();

private:
  bool startMediaGateway(const QByteArray& masterSecret, QString* error);

  struct Private;
  std::unique_ptr<Private> d;
};

} // namespace murmela::service
