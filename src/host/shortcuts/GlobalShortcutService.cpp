/*
 * Registers global shortcuts through a backend and reports presses and releases to the client as
 * events. Calls are queued and run one at a time, because a registration may answer later and must
 * not interleave with another call. m_registrations is the shared record: registering fills it,
 * the backend's key callbacks look it up, and unregistering empties it. Each entry has an id and a
 * held flag, which keeps Pressed and Released events in pairs.
 */
#include "GlobalShortcutService.h"

#include <QDebug>
#include <QJsonArray>
#include <QPromise>

namespace murmela::host {

namespace {
const QString kEventName = QStringLiteral("global-shortcut://event");

// A missing or non-array value gives an empty list, and register then succeeds without doing
// anything.
QStringList shortcutTexts(const QJsonObject& args) {
  QStringList texts;
  for (const QJsonValue& value : args.value(QLatin1String("shortcuts")).toArray())
    texts << value.toString();
  return texts;
}
} // namespace

// The third handler lets the backend withdraw a shortcut itself, which takes the same path as a
// client's unregister.
GlobalShortcutService::GlobalShortcutService(std::unique_ptr<ShortcutBackend> backend) :
    m_backend(std::move(backend)) {
  m_backend->setHandlers({[this](const QString& text) { onPressed(text); },
                          [this](const QString& text) { onReleased(text); },
                          [this](const QString& text) { unregister(text); }});
}

GlobalShortcutService::~GlobalShortcutService() {
  // Handlers are cleared first so that no backend callback reaches an object being torn down. Keys
  // still held then get their Released event before the backend goes.
  m_backend->setHandlers({});
  for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
    if (it->held)
      emitState(it.key(), it->id, false);
  }
  m_backend.reset();
}

QFuture<HostResult> GlobalShortcutService::call(const QString& operation, const QJsonObject& args) {
  if (operation == QLatin1String("register")) {
    const QStringList texts = shortcutTexts(args);
    return enqueue([this, texts](Finish finish) { registerAll(texts, std::move(finish)); });
  }
  if (operation == QLatin1String("unregister")) {
    const QStringList texts = shortcutTexts(args);
    // Goes through the queue as well, so an unregister sent right after a register sees its
    // finished result.
    return enqueue([this, texts](Finish finish) {
      for (const QString& text : texts)
        unregister(text);
      finish(HostResult::success());
    });
  }
  if (operation == QLatin1String("is_registered")) {
    const QString text = args.value(QLatin1String("shortcut")).toString();
    return enqueue([this, text](Finish finish) { finish(HostResult::success(isRegistered(text))); });
  }
  return unsupported(name(), operation);
}

// The operation must call finish exactly once. Until then m_running stays set and all later calls
// wait.
QFuture<HostResult> GlobalShortcutService::enqueue(std::function<void(Finish)> operation) {
  auto promise = std::make_shared<QPromise<HostResult>>();
  QFuture<HostResult> future = promise->future();
  promise->start();
  m_queue.push_back([this, promise, operation = std::move(operation)] {
    operation([this, promise](HostResult result) {
      promise->addResult(std::move(result));
      promise->finish();
      m_running = false;
      runNext();
    });
  });
  runNext();
  return future;
}

void GlobalShortcutService::runNext() {
  if (m_running || m_queue.empty())
    return;
  m_running = true;
  // The operation is taken off the queue before it runs, because it may finish at once and
  // re-enter runNext, which would otherwise find it at the front again.
  auto operation = std::move(m_queue.front());
  m_queue.pop_front();
  operation();
}

void GlobalShortcutService::registerAll(const QStringList& texts, Finish finish) {
  // A text that does not parse fails the whole call before any key is taken.
  for (const QString& text : texts) {
    if (!parseShortcut(text))
      return finish(HostResult::failure(QStringLiteral("invalid shortcut \"%1\"").arg(text)));
  }
  registerFrom(std::make_shared<QStringList>(texts), 0, std::make_shared<QStringList>(), std::move(finish));
}

// Handles one text per step and continues from the backend's answer. For A, B, C with B already
// registered, it takes A, skips B and takes C; if C fails, only A is given back, because added
// lists just what this call took.
void GlobalShortcutService::registerFrom(std::shared_ptr<QStringList> texts, qsizetype index,
                                         std::shared_ptr<QStringList> added, Finish finish) {
  // Also covers a text listed twice: the second occurrence is found already registered.
  while (index < texts->size() && m_registrations.contains(texts->at(index)))
    ++index;
  if (index == texts->size())
    return finish(HostResult::success());
  const QString text = texts->at(index);
  m_backend->registerShortcut(
      text, *parseShortcut(text),
      [this, texts, index, added, finish = std::move(finish), text](bool ok, const QString& error) {
        if (ok) {
          // Ids keep counting up, so a shortcut registered again gets a new one.
          m_registrations.insert(text, {m_nextId++, false});
          *added << text;
          return registerFrom(texts, index + 1, added, finish);
        }
        for (const QString& taken : std::as_const(*added))
          unregister(taken);
        qWarning().noquote() << "[shortcuts]" << text << "could not be registered:" << error;
        finish(HostResult::failure(QStringLiteral("%1 could not be registered: %2").arg(text, error)));
      });
}

void GlobalShortcutService::unregister(const QString& text) {
  const auto it = m_registrations.constFind(text);
  if (it == m_registrations.cend())
    return;
  // Copied before the erase, which invalidates the iterator. Erasing before the backend call means
  // a callback for this text finds no entry and does nothing.
  const Registration registration = *it;
  m_registrations.erase(it);
  m_backend->unregisterShortcut(text);
  // A key still down would otherwise leave the client with a Pressed that never ends.
  if (registration.held)
    emitState(text, registration.id, false);
}

void GlobalShortcutService::onPressed(const QString& text) {
  const auto it = m_registrations.find(text);
  // Repeated presses of a held key are dropped, so the client gets one Pressed until the release.
  if (it == m_registrations.end() || it->held)
    return;
  it->held = true;
  emitState(text, it->id, true);
}

void GlobalShortcutService::onReleased(const QString& text) {
  const auto it = m_registrations.find(text);
  // A release without a recorded press is ignored, for instance when the key was already down at
  // registration.
  if (it == m_registrations.end() || !it->held)
    return;
  it->held = false;
  emitState(text, it->id, false);
}

void GlobalShortcutService::emitState(const QString& text, qint64 id, bool pressed) {
  // Without a sink the event is dropped, not stored, though the held flag has still changed.
  if (!m_sink)
    return;
  m_sink(kEventName, QJsonObject{{QStringLiteral("shortcut"), text},
                                 {QStringLiteral("id"), id},
                                 {QStringLiteral("state"),
                                  pressed ? QStringLiteral("Pressed") : QStringLiteral("Released")}});
}

} // namespace murmela::host
