#pragma once

#include "PlatformService.h"

namespace murmela::host {

// Start at login through an XDG autostart entry that starts the program with its arguments.
class AutostartService : public PlatformService {
public:
  AutostartService(QString entryName, QString program, QStringList arguments);
  QString name() const override { return QStringLiteral("autostart"); }
  QFuture<HostResult> call(const QString& operation, const QJsonObject& args) override;

  QString entryPath() const;
  bool enable(QString* error);
  bool disable(QString* error);
  bool isEnabled() const;

private:
  QString m_entryName;
  QString m_program;
  QStringList m_arguments;
};

} // namespace murmela::host
