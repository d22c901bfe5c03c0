#pragma once

#include "core/host/HostBridge.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace murmela::host {

// One platform service the client reaches through the bridge ("window", "autostart", ...).
class PlatformService {
public:
  virtual ~PlatformService() = default;
  virtual QString name() const = 0;
  virtual QFuture<HostResult> call(const QString& operation, const QJsonObject& args) = 0;

protected:
  static QFuture<HostResult> unsupported(const QString& service, const QString& operation);
};

class PlatformServices {
public:
  void add(std::unique_ptr<PlatformService> service);
  PlatformService* find(const QString& name) const;
  // Names in the order they were registered.
  QStringList registrationOrder() const;
  QFuture<HostResult> call(const QString& service, const QString& operation, const QJsonObject& args) const;

private:
  std::vector<std::unique_ptr<PlatformService>> m_services;
};

} // namespace murmela::host
