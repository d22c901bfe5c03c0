#pragma once

#include "core/Database.h"
#include "core/ServiceContext.h"
#include "http/JsonBody.h"

namespace murmela::service {

// Upload sessions: the client asks for one, posts the file to the storage endpoint with the signed
// fields, then names the objectKey to the service, which takes it once.
struct UploadRules {
  QString kind; // object key prefix: attachment, avatar, icon, background, emoji
  QString scopeId;
  QString invalidCode;
  bool imagesOnly = false;
};

QJsonObject createUploadSession(ServiceContext& ctx, const QString& userId, const UploadRules& rules,
                                const JsonBody& body);
// The stored upload for this user and purpose, marked as used; 400 `invalidCode` otherwise.
Row takeUpload(ServiceContext& ctx, const QString& userId, const UploadRules& rules,
               const QString& objectKey);

} // namespace murmela::service
