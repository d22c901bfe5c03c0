#pragma once

#include "Database.h"
#include "RateLimiter.h"
#include "ServiceConfig.h"
#include "auth/AccessTokens.h"
#include "storage/ObjectStore.h"
#include "storage/StorageSigner.h"
#include "voice/VoiceRegistry.h"

namespace murmela::service {

class ChatHub;
class MediaGateway;

// What every endpoint group works with; owned by Service.
struct ServiceContext {
  const ServiceConfig& config;
  QString publicUrl;
  Database& db;
  AccessTokens& tokens;
  StorageSigner& signer;
  ObjectStore& objects;
  ChatHub& hub;
  RateLimiter& messageLimiter;
  RateLimiter& loginLimiter;
  VoiceRegistry& voice;
  MediaGateway* media = nullptr; // our media gateway, when one runs
};

} // namespace murmela::service
