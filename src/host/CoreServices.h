#pragma once

#include "PlatformService.h"

#include <functional>

namespace murmela::host {

// Application identity.
class AppService : public PlatformService {
public:
  QString name() const override { return QStringLiteral("app"); }
  QFuture<HostResult> call(const QString& operation, const QJsonObject& args) override;
};

// Operations on a window, found by label at each call.
class WindowService : public PlatformService {
public:
  explicit WindowService(QString label) : m_label(std::move(label)) {}
  QString name() const override { return QStringLiteral("window"); }
  QFuture<HostResult> call(const QString& operation, const QJsonObject& args) override;

private:
  QString m_label;
};

// Links that started the process; later links arrive as the "deep-link://new-url" event.
class DeepLinkService : public PlatformService {
public:
  DeepLinkService(QStringList schemes, const QStringList& arguments);
  QString name() const override { return QStringLiteral("deep-link"); }
  QFuture<HostResult> call(const QString& operation, const QJsonObject& args) override;
  QStringList startLinks() const { return m_startLinks; }
  bool isDeepLink(const QString& text) const;

private:
  QStringList m_schemes;
  QStringList m_startLinks;
};

// A service whose operations come with a later change of the host; until then each one reports that it
// is unavailable rather than pretending to work.
class PendingService : public PlatformService {
public:
  explicit PendingService(QString name) : m_name(std::move(name)) {}
  QString name() const override { return m_name; }
  QFuture<HostResult> call(const QString& operation, const QJsonObject& args) override;

private:
  QString m_name;
};

} // namespace murmela::host
