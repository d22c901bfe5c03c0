/*
 * Turns the command line and environment into the settings the host starts with, and offers a way
 * to run work on a thread with a larger stack. resolveHostOptions() finds the service and website
 * addresses, and buildHostConfig() derives the update address and the content security policy from
 * them. The thread helper blocks until the work is done and reports an exception as an outcome.
 */
#include "HostConfig.h"

#include "AppIdentity.h"
#include "core/api/ServiceEndpoints.h"

#include <pthread.h>

#include <exception>

namespace murmela::host {

HostOptions resolveHostOptions(const QStringList& arguments, const QString& serviceUrlFromEnvironment) {
  // One resolution for both layers, so the host's policy and the client's requests name the same service.
  const ServiceEndpoints endpoints = ServiceEndpoints::resolve(arguments, serviceUrlFromEnvironment);
  // Members not named here keep their defaults; run() sets the certificate switch afterwards.
  return HostOptions{endpoints.serviceBaseUrl, endpoints.websiteBaseUrl};
}

HostConfig buildHostConfig(const HostOptions& options) {
  HostConfig config;
  config.deepLinkSchemes = {kDeepLinkScheme};
  // Keeps the website's scheme, host and port; a query or fragment left in place would end up in
  // the manifest address.
  QUrl manifest =
      options.websiteBaseUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  manifest.setPath(QStringLiteral("/downloads/desktop/latest.json"));
  config.updaterEndpoint = manifest.toString();
  config.updaterPublicKey = QStringLiteral(MURMELA_UPDATER_PUBKEY);
  config.windowsInstallMode = QStringLiteral("passive");
  config.autostartArguments = {kHiddenFlag};
  config.serviceBaseUrl = options.serviceBaseUrl;
  config.websiteBaseUrl = options.websiteBaseUrl;
  // The domain comes from the website but the choice of policy from the service, so a local
  // website alone does not widen the policy.
  const QString domain = ContentSecurityPolicy::registrableDomain(options.websiteBaseUrl);
  // The wider development policy only when the service itself runs on this machine.
  config.policy = ContentSecurityPolicy::isLocalhost(options.serviceBaseUrl)
                      ? ContentSecurityPolicy::development(domain)
                      : ContentSecurityPolicy::release(domain);
  // Only a pointer is stored, so copies of the configuration share one table.
  config.assets = &AssetTable::embedded();
  config.allowList = AllowList::mainWindow();
  return config;
}

bool isSwitchedOn(const QString& value) {
  static const QStringList on = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                                 QStringLiteral("on")};
  // " Yes " counts as on; anything not listed, an unset variable included, counts as off.
  return on.contains(value.trimmed(), Qt::CaseInsensitive);
}

bool hasHiddenFlag(const QStringList& arguments) {
  return arguments.contains(kHiddenFlag, Qt::CaseSensitive);
}

namespace {
// Lives on the caller's stack and is shared with the thread, which is valid only because the
// caller joins before returning.
struct LargeStackJob {
  const std::function<void()>* work;
  QString panic;
  bool panicked = false;
};

void* runLargeStackJob(void* data) {
  auto* job = static_cast<LargeStackJob*>(data);
  // An exception that left a thread's start function would terminate the process, so it is
  // recorded in the job instead. One not derived from std::exception leaves the text empty.
  try {
    (*job->work)();
  } catch (const std::exception& error) {
    job->panicked = true;
    job->panic = QString::fromLocal8Bit(error.what());
  } catch (...) {
    job->panicked = true;
  }
  return nullptr;
}
} // namespace

LargeStackOutcome runOnLargeStack(const std::function<void()>& work, QString* panicMessage) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0)
    return LargeStackOutcome::ThreadUnavailable;
  LargeStackJob job{&work, {}, false};
  pthread_t thread;
  // If the stack size is refused, no thread is created; either failure gives the same outcome.
  const bool started = pthread_attr_setstacksize(&attributes, 8u * 1024u * 1024u) == 0 &&
                       pthread_create(&thread, &attributes, runLargeStackJob, &job) == 0;
  // Destroyed before the check so that the failure path releases the attributes too; a running
  // thread no longer needs them.
  pthread_attr_destroy(&attributes);
  if (!started)
    return LargeStackOutcome::ThreadUnavailable;
  // After the join the job's fields can be read without a lock.
  pthread_join(thread, nullptr);
  if (job.panicked) {
    if (panicMessage)
      *panicMessage = job.panic;
    return LargeStackOutcome::Panicked;
  }
  return LargeStackOutcome::Done;
}

} // namespace murmela::host
