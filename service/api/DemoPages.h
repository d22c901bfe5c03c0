#pragma once

#include "core/ServiceContext.h"

#include <QUrl>

#include <optional>

namespace murmela::service {

class Router;

// Small pages the service serves about its demo data, so demo messages can carry link previews without
// reaching the internet. Link previews read them in-process.
std::optional<QByteArray> ownDemoPage(const ServiceContext& ctx, const QUrl& url);
QString demoPageUrl(const ServiceContext& ctx, const QString& slug);
void registerDemoPageRoutes(Router& router, ServiceContext& ctx);

} // namespace murmela::service
