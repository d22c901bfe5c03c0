#pragma once

#include "core/ServiceContext.h"
#include "http/HttpTypes.h"

namespace murmela::service {

// Opens a session for the user and returns the sign-in result {accessToken, refreshToken, user}.
QJsonObject openSession(ServiceContext& ctx, const QString& userId, const HttpRequest& request);
QString refreshHash(const QString& refreshToken);

} // namespace murmela::service
