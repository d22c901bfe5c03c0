/*
 * Plays the host in tests: invoke records the command and returns an unfinished future, which
 * succeed or fail later completes through answer. Only the newest command can be answered, since
 * m_pending holds one promise. Service calls fail at once, and listeners are accepted but never
 * called.
 */
#pragma once

#include "core/host/HostBridge.h"

#include <QJsonObject>
#include <QObject>
#include <QPromise>

#include <memory>

namespace murmela::testing {

// A host whose commands wait until the test answers them, so a test can look at the state in between.
class ScriptedHost : public QObject, public HostBridge {
  Q_OBJECT
  Q_PROPERTY(int calls READ calls NOTIFY invoked)
  Q_PROPERTY(QString lastCommand READ lastCommand NOTIFY invoked)
  Q_PROPERTY(QString lastUrl READ lastUrl NOTIFY invoked)
public:
  using QObject::QObject;

  QFuture<HostResult> invoke(const QString& command, const QJsonObject& args) override {
    ++m_calls;
    m_lastCommand = command;
    m_lastArgs = args;
    // Replacing the promise destroys an unanswered earlier one; Qt then cancels and finishes its
    // future without a result.
    m_pending = std::make_shared<QPromise<HostResult>>();
    m_pending->start();
    // Taken before the signal, so a handler that answers at once, or invokes again, does not
    // change which future is returned.
    QFuture<HostResult> future = m_pending->future();
    Q_EMIT invoked();
    return future;
  }
  QFuture<HostResult> call(const QString&, const QString&, const QJsonObject&) override {
    return readyHostResult(HostResult::failure(QStringLiteral("not here")));
  }
  ListenerId listen(const QString&, Listener) override { return 0; }
  void unlisten(ListenerId) override {}

  // Answers the last command.
  Q_INVOKABLE void succeed(const QJsonValue& value = QJsonValue::Null) { answer(HostResult::success(value)); }
  Q_INVOKABLE void fail(const QString& message) { answer(HostResult::failure(message)); }

  int calls() const { return m_calls; }
  QString lastCommand() const { return m_lastCommand; }
  QJsonObject lastArgs() const { return m_lastArgs; }
  QString lastUrl() const { return m_lastArgs.value(QStringLiteral("url")).toString(); }
  bool waiting() const { return m_pending && !m_pending->future().isFinished(); }

Q_SIGNALS:
  void invoked();

private:
  void answer(HostResult result) {
    // Before the first command m_pending is null, and after an answer its future is finished; in
    // both cases a further answer is ignored.
    if (!waiting())
      return;
    m_pending->addResult(std::move(result));
    m_pending->finish();
  }

  int m_calls = 0;
  QString m_lastCommand;
  QJsonObject m_lastArgs;
  std::shared_ptr<QPromise<HostResult>> m_pending;
};

} // namespace murmela::testing
