#pragma once

#include "AllowList.h"
#include "AssetTable.h"
#include "ContentSecurityPolicy.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace murmela::host {

struct HostOptions {
  QUrl serviceBaseUrl;
  QUrl websiteBaseUrl;
  // Downloads and uploads to a local development host over https accept a certificate that does not
  // verify. Off unless MURMELA_ACCEPT_LOCAL_DEV_CERTIFICATES is switched on.
  bool acceptLocalDevelopmentCertificates = false;
};

// Everything the host starts with, built once before the event loop.
struct HostConfig {
  QStringList deepLinkSchemes;
  QString updaterEndpoint;
  QString updaterPublicKey;
  QString windowsInstallMode;
  QStringList autostartArguments;
  QUrl serviceBaseUrl;
  QUrl websiteBaseUrl;
  ContentSecurityPolicy policy = ContentSecurityPolicy::release({});
  const AssetTable* assets = nullptr;
  AllowList allowList;
};

// Where the client finds the service: "--service-url URL" (or "--service-url=URL"), else the
// MURMELA_SERVICE_URL environment setting, else the build's configured origin.
HostOptions resolveHostOptions(const QStringList& arguments, const QString& serviceUrlFromEnvironment);
// An on/off environment setting: "1", "true", "yes" or "on" (any case) is on, anything else off.
bool isSwitchedOn(const QString& value);
HostConfig buildHostConfig(const HostOptions& options);

// "--hidden", exact and case-sensitive, anywhere in the arguments.
bool hasHiddenFlag(const QStringList& arguments);

enum class LargeStackOutcome { Done, ThreadUnavailable, Panicked };
// Runs the work on a new thread with an 8 MiB stack and waits for it.
LargeStackOutcome runOnLargeStack(const std::function<void()>& work, QString* panicMessage = nullptr);

} // namespace murmela::host
