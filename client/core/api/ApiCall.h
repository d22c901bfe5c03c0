#pragma once

#include "ApiError.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace murmela {

// The result of a service call with nothing to read.
struct NoContent {};

// One pending service call: it ends once with a value or an ApiError, or is dropped (cancelled by its
// caller, or swallowed by a forced sign-out), after which nobody hears of it. Everything runs on the UI
// thread; handlers given a receiver are skipped once that receiver is gone, which is how the answer for a
// screen the user has left is dropped.
template <typename T> class ApiCall {
  struct State {
    std::optional<T> value;
    std::optional<ApiError> error;
    bool dropped = false;
    std::vector<std::function<void(const State&)>> listeners;
    std::function<void()> abort;
    bool ended() const { return dropped || value || error; }
  };

public:
  using ValueType = T;

  ApiCall() : d(std::make_shared<State>()) {}
  static ApiCall resolved(T value) {
    ApiCall call;
    call.resolve(std::move(value));
    return call;
  }
  static ApiCall failed(ApiError error) {
    ApiCall call;
    call.reject(std::move(error));
    return call;
  }

  // Handlers for the value and the failure; neither runs for a dropped call. A call that has already
  // ended runs its handler at once.
  const ApiCall& then(QObject* receiver, std::function<void(const T&)> onValue,
                      std::function<void(const ApiError&)> onError = {}) const {
    QPointer<QObject> guard(receiver);
    const bool guarded = receiver != nullptr;
    listen([guard, guarded, onValue = std::move(onValue), onError = std::move(onError)](const State& s) {
      if (s.dropped || (guarded && !guard))
        return;
      if (s.value && onValue)
        onValue(*s.value);
      else if (s.error && onError)
        onError(*s.error);
    });
    return *this;
  }

  // Runs when the call ends in any way, dropped included (for the plumbing that chains calls).
  void onEnded(std::function<void(bool dropped)> handler) const {
    listen([handler = std::move(handler)](const State& s) { handler(s.dropped); });
  }

  template <typename U> ApiCall<U> map(std::function<U(const T&)> convert) const {
    ApiCall<U> out;
    const ApiCall self = *this;
    out.setAbort([self] { self.cancel(); });
    listen([out, convert = std::move(convert)](const State& s) {
      if (s.dropped)
        out.drop();
      else if (s.value)
        out.resolve(convert(*s.value));
      else
        out.reject(*s.error);
    });
    return out;
  }

  // The caller no longer wants the answer: the request is aborted and no handler runs.
  void cancel() const {
    if (d->ended())
      return;
    auto abort = std::move(d->abort);
    drop();
    if (abort)
      abort();
  }

  bool isFinished() const { return d->ended(); }
  bool isDropped() const { return d->dropped; }
  const std::optional<T>& value() const { return d->value; }
  const std::optional<ApiError>& error() const { return d->error; }

  // Producer side.
  void resolve(T value) const {
    if (d->ended())
      return;
    d->value = std::move(value);
    finish();
  }
  void reject(ApiError error) const {
    if (d->ended())
      return;
    d->error = std::move(error);
    finish();
  }
  void drop() const {
    if (d->ended())
      return;
    d->dropped = true;
    finish();
  }
  void setAbort(std::function<void()> abort) const { d->abort = std::move(abort); }

private:
  void listen(std::function<void(const State&)> listener) const {
    if (d->ended())
      listener(*d);
    else
      d->listeners.push_back(std::move(listener));
  }
  void finish() const {
    d->abort = nullptr;
    auto listeners = std::move(d->listeners);
    d->listeners.clear();
    const auto keep = d;
    for (auto& listener : listeners)
      listener(*keep);
  }

  std::shared_ptr<State> d;
};

} // namespace murmela
