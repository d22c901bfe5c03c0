#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace murmela {

// Outcome of a host command or platform operation: a value, or one message text.
struct HostResult {
  bool ok = true;
  QJsonValue value;
  QString error;

  static HostResult success(QJsonValue value = QJsonValue::Null) { return {true, std::move(value), {}}; }
  static HostResult failure(QString message) { return {false, QJsonValue::Null, std::move(message)}; }
};

// The channel between the client layer and the desktop host. The host installs one; without it the
// client runs as a plain page and every host use falls back or is switched off.
class HostBridge {
public:
  using ListenerId = quint64;
  using Listener = std::function<void(const QJsonValue& payload)>;

  virtual ~HostBridge();

  // The six native commands, by snake_case name with camelCase argument names.
  virtual QFuture<HostResult> invoke(const QString& command, const QJsonObject& args = {}) = 0;
  // Operations of the platform services, gated by the window's allow-list.
  virtual QFuture<HostResult> call(const QString& service, const QString& operation,
                                   const QJsonObject& args = {}) = 0;
  // Host events ("murmela://tray-action", ...). Handlers run on the UI thread.
  virtual ListenerId listen(const QString& event, Listener handler) = 0;
  virtual void unlisten(ListenerId id) = 0;
};

inline QFuture<HostResult> readyHostResult(HostResult result) {
  return QtFuture::makeReadyFuture(std::move(result));
}

} // namespace murmela
