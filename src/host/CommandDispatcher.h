#pragma once

#include "core/host/HostBridge.h"

#include <QHash>
#include <QJsonObject>

#include <functional>

namespace murmela::host {

// The host's native commands, by name. A name without a handler is answered like any unknown command.
class CommandDispatcher {
public:
  using Handler = std::function<QFuture<HostResult>(const QJsonObject& args)>;

  static inline const QStringList knownCommands = {
      QStringLiteral("sync_tray_menu_state"),        QStringLiteral("open_external_url"),
      QStringLiteral("download_attachment_to_path"), QStringLiteral("upload_presigned_post"),
      QStringLiteral("check_for_app_update"),        QStringLiteral("install_app_update")};

  void registerCommand(const QString& name, Handler handler);
  bool handles(const QString& name) const { return m_handlers.contains(name); }
  QFuture<HostResult> dispatch(const QString& name, const QJsonObject& args) const;

private:
  QHash<QString, Handler> m_handlers;
};

} // namespace murmela::host
