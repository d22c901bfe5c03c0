#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <utility>

namespace murmela::hub {

// Runs `handler` with the future's result on the thread that finishes it, unless `receiver` is gone by
// then; a cancelled future runs nothing. Qt 6.4's then(context, ...) asserts when the context dies
// before the future ends, which happens to every connection torn down mid-call.
template <typename T, typename F> void whenFinished(QFuture<T> future, QObject* receiver, F&& handler) {
  future.then([guard = QPointer<QObject>(receiver), handler = std::forward<F>(handler)](const T& value) {
    if (guard)
      handler(value);
  });
}

} // namespace murmela::hub
