/*
 * Works out the service and website addresses. The resolve step starts from the built-in values
 * and lets each later source overwrite the one before, while current feeds it the arguments and
 * environment of the running process.
 */
#include "ServiceEndpoints.h"

#include <QCoreApplication>

#ifndef MURMELA_CLIENT_SERVICE_BASE_URL
#define MURMELA_CLIENT_SERVICE_BASE_URL "http://127.0.0.1:47800"
#endif
#ifndef MURMELA_CLIENT_WEBSITE_BASE_URL
#define MURMELA_CLIENT_WEBSITE_BASE_URL "http://127.0.0.1:47800"
#endif

namespace murmela {

ServiceEndpoints ServiceEndpoints::resolve(const QStringList& arguments,
                                           const QString& serviceUrlFromEnvironment) {
  ServiceEndpoints endpoints{QUrl(QStringLiteral(MURMELA_CLIENT_SERVICE_BASE_URL)),
                             QUrl(QStringLiteral(MURMELA_CLIENT_WEBSITE_BASE_URL))};
  if (!serviceUrlFromEnvironment.isEmpty())
    endpoints.serviceBaseUrl = QUrl(serviceUrlFromEnvironment);
  const QString flag = QStringLiteral("--service-url");
  // Element 0 is the program itself. There is no break, so the last of several flags wins, and a
  // bare flag at the very end changes nothing.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == flag && i + 1 < arguments.size())
      endpoints.serviceBaseUrl = QUrl(arguments[i + 1]);
    else if (arguments[i].startsWith(flag + QLatin1Char('=')))
      endpoints.serviceBaseUrl = QUrl(arguments[i].mid(flag.size() + 1));
  }
  return endpoints;
}

ServiceEndpoints ServiceEndpoints::current() {
  const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
  return resolve(arguments, qEnvironmentVariable("MURMELA_SERVICE_URL"));
}

} // namespace murmela
