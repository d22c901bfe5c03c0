/*
 * Keeps the platform services in a list and routes each call to one of them by name. A call to an
 * unknown name becomes a failed result instead of an error in the caller.
 */
#include "PlatformService.h"

namespace murmela::host {

// Both names are filled in by one arg call, so a "%2" inside the service name is not replaced in
// turn.
QFuture<HostResult> PlatformService::unsupported(const QString& service, const QString& operation) {
  return readyHostResult(
      HostResult::failure(QStringLiteral("%1.%2 is not supported on this platform").arg(service, operation)));
}

void PlatformServices::add(std::unique_ptr<PlatformService> service) {
  m_services.push_back(std::move(service));
}

// The first match wins, so a second service with the same name is never reached. The pointer stays
// owned by the list.
PlatformService* PlatformServices::find(const QString& name) const {
  for (const auto& service : m_services) {
    if (service->name() == name)
      return service.get();
  }
  return nullptr;
}

QStringList PlatformServices::registrationOrder() const {
  QStringList names;
  for (const auto& service : m_services)
    names << service->name();
  return names;
}

QFuture<HostResult> PlatformServices::call(const QString& service, const QString& operation,
                                           const QJsonObject& args) const {
  if (PlatformService* target = find(service))
    return target->call(operation, args);
  return readyHostResult(HostResult::failure(QStringLiteral("%1 is not available").arg(service)));
}

} // namespace murmela::host
