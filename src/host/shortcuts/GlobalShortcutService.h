#pragma once

#include "ShortcutBackend.h"
#include "host/PlatformService.h"

#include <QHash>

#include <deque>
#include <functional>
#include <memory>

namespace murmela::host {

// Shortcuts that reach this program from anywhere on the desktop. Each press and each release of a
// registered shortcut becomes one "global-shortcut://event" with the shortcut's text, the number of its
// registration and "Pressed" or "Released"; a press is always closed by a release, also when the
// shortcut is unregistered, lost or the service ends while it is held.
class GlobalShortcutService : public PlatformService {
public:
  using EventSink = std::function<void(const QString& event, const QJsonValue& payload)>;

  explicit GlobalShortcutService(std::unique_ptr<ShortcutBackend> backend);
  ~GlobalShortcutService() override;

  QString name() const override { return QStringLiteral("global-shortcut"); }
  // "register" {"shortcuts": [...]}: all or nothing, and a shortcut already registered keeps its number;
  // "unregister" {"shortcuts": [...]};
  // "is_registered" {"shortcut": "..."} -> bool. Operations take effect in the order they were called.
  QFuture<HostResult> call(const QString& operation, const QJsonObject& args) override;

  void setEventSink(EventSink sink) { m_sink = std::move(sink); }
  bool isRegistered(const QString& text) const { return m_registrations.contains(text); }

private:
  struct Registration {
    qint64 id = 0;
    bool held = false;
  };
  using Finish = std::function<void(HostResult)>;

  QFuture<HostResult> enqueue(std::function<void(Finish)> operation);
  void runNext();
  void registerAll(const QStringList& texts, Finish finish);
  void registerFrom(std::shared_ptr<QStringList> texts, qsizetype index, std::shared_ptr<QStringList> added,
                    Finish finish);
  void unregister(const QString& text);
  void onPressed(const QString& text);
  void onReleased(const QString& text);
  void emitState(const QString& text, qint64 id, bool pressed);

  std::unique_ptr<ShortcutBackend> m_backend;
  QHash<QString, Registration> m_registrations;
  qint64 m_nextId = 1;
  std::deque<std::function<void()>> m_queue;
  bool m_running = false;
  EventSink m_sink;
};

} // namespace murmela::host
