#pragma once

#include "ServiceClient.h"

namespace murmela::testing {

// Short set-ups many service tests share: a server with a member, friendships, channel ids.
struct ServerSetup {
  QString serverId;
  QString textChannelId;
  QString voiceChannelId;
};

class Scenario {
public:
  explicit Scenario(ServiceClient& api) : m_api(api) {}

  ServerSetup createServer(const Account& owner, const QString& name = QStringLiteral("Test Server"));
  // Joins by a fresh invite of `inviter`; returns the join status.
  int join(const ServerSetup& server, const Account& inviter, const Account& joiner);
  void befriend(const Account& a, const Account& b);
  QString sendMessage(const QString& channelId, const Account& author, const QString& content);
  // The owner grants `member` a new role holding `permissions`; returns the role id.
  QString grantRole(const ServerSetup& server, const Account& owner, const Account& member,
                    const QStringList& permissions);

private:
  ServiceClient& m_api;
};

} // namespace murmela::testing
