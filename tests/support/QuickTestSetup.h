#pragma once

// The one setup of the QML tests. Every executable registered with murmela_add_test(... QML) (and each
// benchmark that draws QML) has QuickTestSetup.cpp compiled in; the client's QML modules come imported
// with murmela_client, so no test imports them on its own.
#include "core/ClientContext.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace murmela {
class HostBridge;
}

namespace murmela::testing {

// Readies an engine for the client's QML module: its import path, and, when given, the context whose
// stores the module's singletons hand out.
void prepareQmlEngine(QQmlEngine* engine, ClientContext* context = nullptr);

// Draw offscreen with the software renderer, as the tests do, unless the environment says otherwise: for
// programs that start outside CTest (benchmarks). Call before the application is made.
void defaultToOffscreen();

// The set-up object of QUICK_TEST_MAIN_WITH_SETUP: a subclass says what runs before the first test and
// which client context each test file's engine gets.
class QuickTestSetup : public QObject {
  Q_OBJECT
public:
  QuickTestSetup() = default;

protected:
  // Runs once the application exists, before any engine; false ends the run.
  virtual bool start() { return true; }
  // The context of a new engine (each test file gets one); may also set the engine's context properties.
  virtual ClientContext* contextFor(QQmlEngine* engine) = 0;
  // A new context owned by the engine, against `service`, with a local store of its own, tokens in
  // memory and English texts.
  ClientContext* newContext(QQmlEngine* engine, const QUrl& service, HostBridge* host = nullptr);

public Q_SLOTS:
  void applicationAvailable();
  void qmlEngineAvailable(QQmlEngine* engine);

private:
  QTemporaryDir m_dir;
  int m_engines = 0;
  bool m_started = false;
};

} // namespace murmela::testing
