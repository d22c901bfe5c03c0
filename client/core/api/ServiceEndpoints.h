#pragma once

#include <QStringList>
#include <QUrl>

namespace murmela {

// Where the service and the public website are. The service origin comes from "--service-url URL" (or
// "--service-url=URL"), else MURMELA_SERVICE_URL, else the build's configured origin, the same order the
// host uses.
struct ServiceEndpoints {
  QUrl serviceBaseUrl;
  QUrl websiteBaseUrl;

  static ServiceEndpoints resolve(const QStringList& arguments, const QString& serviceUrlFromEnvironment);
  // From this process's arguments and environment.
  static ServiceEndpoints current();
};

} // namespace murmela
