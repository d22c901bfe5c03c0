/*
 * Routes a command to the handler registered under its name and returns that handler's future. An
 * unregistered name gets a finished failure, and registering a name again replaces its handler.
 */
#include "CommandDispatcher.h"

namespace murmela::host {

void CommandDispatcher::registerCommand(const QString& name, Handler handler) {
  m_handlers.insert(name, std::move(handler));
}

QFuture<HostResult> CommandDispatcher::dispatch(const QString& name, const QJsonObject& args) const {
  const auto handler = m_handlers.constFind(name);
  if (handler == m_handlers.constEnd())
    return readyHostResult(HostResult::failure(QStringLiteral("command %1 not found").arg(name)));
  return (*handler)(args);
}

} // namespace murmela::host
