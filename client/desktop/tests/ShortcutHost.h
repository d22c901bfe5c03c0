/*
 * Plays the host's side of the shortcut service in memory. call() logs each request to the
 * service, applies it to the registered set and then answers, or parks the answer in held until
 * release(). press() works the other way and feeds a key event to the handlers that listen()
 * stored. The registered set changes when a call arrives, not when its answer is released, so a
 * test can see a shortcut registered while the caller is still waiting.
 */
#pragma once

#include "core/host/HostBridge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QStringList>

#include <memory>

namespace murmela::testing {

// A host with a global-shortcut service: it answers at once, or holds its answers until the test releases
// them, refuses the shortcuts it is told are taken, and sends key events on demand.
class ShortcutHost : public HostBridge {
public:
  struct Call {
    QString operation;
    QStringList shortcuts;
  };

  QFuture<HostResult> invoke(const QString&, const QJsonObject&) override {
    return readyHostResult(HostResult::failure(QStringLiteral("not here")));
  }

  QFuture<HostResult> call(const QString& service, const QString& operation,
                           const QJsonObject& args) override {
    if (service != QLatin1String("global-shortcut"))
      return readyHostResult(HostResult::failure(QStringLiteral("not here")));
    QStringList names;
    for (const QJsonValue& value : args.value(QStringLiteral("shortcuts")).toArray())
      names << value.toString();
    // Names from the array come first and the single name after them; is_registered looks only at
    // the first.
    if (args.contains(QStringLiteral("shortcut")))
      names << args.value(QStringLiteral("shortcut")).toString();
    // Logged before the outcome is known, so refused and held calls show up in operations() too.
    calls << Call{operation, names};
    HostResult result = HostResult::success();
    if (operation == QLatin1String("register")) {
      // One taken name refuses the whole request: with A free and B taken, registering both adds
      // neither.
      for (const QString& name : std::as_const(names)) {
        if (taken.contains(name))
          result = HostResult::failure(QStringLiteral("taken"));
      }
      if (result.ok)
        registered.unite(QSet<QString>(names.begin(), names.end()));
    } else if (operation == QLatin1String("unregister")) {
      for (const QString& name : std::as_const(names))
        registered.remove(name);
    } else if (operation == QLatin1String("is_registered")) {
      result = HostResult::success(registered.contains(names.value(0)));
    }
    if (!holding)
      return readyHostResult(result);
    // QPromise can be moved but not copied; the shared pointer lets Held be copied with its list.
    auto promise = std::make_shared<QPromise<HostResult>>();
    promise->start();
    held << Held{promise, result};
    return promise->future();
  }

  ListenerId listen(const QString& event, Listener handler) override {
    listeners.insert(++m_nextId, {event, std::move(handler)});
    return m_nextId;
  }
  void unlisten(ListenerId id) override { listeners.remove(id); }

  // Answers every held call, oldest first.
  void release() {
    // The list is emptied before answering, because an answer may lead the caller to make its next
    // call. That call lands in the fresh list and waits for the next release().
    const QList<Held> answers = std::exchange(held, {});
    for (const Held& answer : answers) {
      answer.promise->addResult(answer.result);
      answer.promise->finish();
    }
  }

  void press(const QString& shortcut, bool pressed) {
    const QJsonObject payload{{QStringLiteral("shortcut"), shortcut},
                              {QStringLiteral("id"), 1},
                              {QStringLiteral("state"), pressed ? "Pressed" : "Released"}};
    // values() is a copy, so a handler may listen or unlisten while the loop runs.
    for (const auto& [event, handler] : listeners.values()) {
      if (event == QLatin1String("global-shortcut://event"))
        handler(payload);
    }
  }

  QStringList operations() const {
    QStringList out;
    for (const Call& call : calls)
      out << call.operation + QLatin1Char(' ') + call.shortcuts.join(QLatin1Char(','));
    return out;
  }

  QList<Call> calls;
  QSet<QString> registered;
  QSet<QString> taken;
  // Read as each call arrives; setting it back to false does not answer the calls already held.
  bool holding = false;
  QMap<ListenerId, std::pair<QString, Listener>> listeners;

private:
  struct Held {
    std::shared_ptr<QPromise<HostResult>> promise;
    HostResult result;
  };
  QList<Held> held;
  ListenerId m_nextId = 0;
};

} // namespace murmela::testing
