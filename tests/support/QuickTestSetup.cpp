/*
 * Prepares QML engines for tests. applicationAvailable() keeps the result of start(); for each
 * engine after that, qmlEngineAvailable() aborts the run if it was false, or else attaches the
 * context that contextFor() supplies.
 */
#include "QuickTestSetup.h"

#include "core/session/CredentialStore.h"
#include "core/settings/SettingsStore.h"

#include <QCoreApplication>

namespace murmela::testing {

void prepareQmlEngine(QQmlEngine* engine, ClientContext* context) {
  engine->addImportPath(QStringLiteral("qrc:/"));
  if (context)
    context->attachTo(engine);
}

void defaultToOffscreen() {
  // A platform or backend already chosen in the environment stays.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", "software");
}

ClientContext* QuickTestSetup::newContext(QQmlEngine* engine, const QUrl& service, HostBridge* host) {
  ClientContext::Options options;
  // The counter gives each context its own file, local-storage-1.json, then local-storage-2.json,
  // so that no settings carry over between engines.
  options.storagePath = m_dir.filePath(QStringLiteral("local-storage-%1.json").arg(++m_engines));
  options.credentials = new MemoryCredentialStore(this); // outlives the engine and its context
  options.serviceBaseUrl = service;
  auto* context = new ClientContext(options, host, engine);
  context->settings()->setLocalePreference(QStringLiteral("en"));
  return context;
}

void QuickTestSetup::applicationAvailable() {
  m_started = start();
}

void QuickTestSetup::qmlEngineAvailable(QQmlEngine* engine) {
  if (!m_started)
    qFatal("%s: the test set-up did not start", qPrintable(QCoreApplication::applicationName()));
  prepareQmlEngine(engine, contextFor(engine));
}

} // namespace murmela::testing
