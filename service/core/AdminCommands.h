#pragma once

#include "ServiceConfig.h"

namespace murmela::service {

// One-shot administration on the data dir: "grant-platform-admin" or "revoke-user" for a username.
bool runAdminCommand(const ServiceConfig& config, const QString& command, const QString& username,
                     QString* error);

} // namespace murmela::service
