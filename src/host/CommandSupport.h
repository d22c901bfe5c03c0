#pragma once

#include "core/host/HostBridge.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <exception>

#include <functional>
#include <memory>
#include <optional>

// Plumbing shared by the native commands: one answer per call, waiting on work that runs elsewhere,
// reading typed arguments and the command's URL.
namespace murmela::host {

// The one answer of a running command; copies share it, and only the first answer counts.
class PendingCommand {
public:
  PendingCommand() : m_promise(std::make_shared<QPromise<HostResult>>()) { m_promise->start(); }
  QFuture<HostResult> future() const { return m_promise->future(); }
  void succeed(QJsonValue value = QJsonValue::Null) const { finish(HostResult::success(std::move(value))); }
  void fail(const QString& message) const { finish(HostResult::failure(message)); }

private:
  void finish(HostResult result) const {
    if (m_promise->future().isFinished())
      return;
    m_promise->addResult(std::move(result));
    m_promise->finish();
  }
  std::shared_ptr<QPromise<HostResult>> m_promise;
};

// Calls `handler` on the context's thread once the future has finished: with its value, or with nothing
// when it ended without one (cancelled, or the work threw).
template <typename T>
void whenFinished(QFuture<T> future, QObject* context, std::function<void(std::optional<T>)> handler) {
  auto* watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, handler = std::move(handler)] {
    watcher->deleteLater();
    std::optional<T> value;
    try {
      const QFuture<T> done = watcher->future();
      if (done.resultCount() > 0)
        value = done.result();
    } catch (...) {
      value.reset();
    }
    handler(std::move(value));
  });
  watcher->setFuture(future);
}

// Runs blocking work (a file write, a process start) on the thread pool; the future holds its value, or
// the exception it threw.
template <typename Work> auto runOnPool(Work work) -> QFuture<decltype(work())> {
  using Result = decltype(work());
  auto promise = std::make_shared<QPromise<Result>>();
  promise->start();
  QFuture<Result> future = promise->future();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
    try {
      promise->addResult(work());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

// Typed arguments; a missing or mistyped one gives the message in `error`.
class CommandArgs {
public:
  CommandArgs(QString command, const QJsonObject& args) : m_command(std::move(command)), m_args(args) {}

  std::optional<QString> string(const QString& name);
  // An object whose every value is a string.
  std::optional<QJsonObject> stringMap(const QString& name);
  // An array of byte values 0 to 255.
  std::optional<QByteArray> bytes(const QString& name);

  const QString& error() const { return m_error; }

private:
  void refuse(const QString& name, const QString& expected);
  QString m_command;
  QJsonObject m_args;
  QString m_error;
};

// Parses a command's `url`: an absolute URL with the http or https scheme. Otherwise `error` is the
// command's own text for an address that does not parse (`invalidText`) or has another scheme.
struct WebUrl {
  QUrl url;
  QString error;
  bool ok() const { return error.isEmpty(); }
};
WebUrl parseCommandUrl(const QString& text, const QString& invalidText, const QString& schemeText);

// Whether a text is a media type as HTTP writes it ("text/plain; charset=utf-8").
bool isValidMediaType(const QString& text);

} // namespace murmela::host
