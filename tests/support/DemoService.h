#pragma once

#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "TestClient.h"

#include <QHash>

#include <memory>

namespace murmela::testing {

// Ids of the demo seed.
struct DemoIds {
  QString lounge, general, random, staffOnly, gameNight, weekendPlans, adaBrunoDirect;
  QHash<QString, QString> userIds; // username → id
};

// The local service on a free port with the demo data, and what tests do to it through its REST API as
// one of the demo users.
class DemoService {
public:
  explicit DemoService(const QStringList& extraArguments = {});
  // Grants voice rooms on an outside media server that is never reached (the tests' rooms are fakes),
  // signed with a secret of the test's own.
  static std::unique_ptr<DemoService> withUnreachableMedia(const QString& name);

  // Starts the service and reads the seed's ids (as ada).
  bool start();
  ServiceProcess& process() { return m_process; }
  QUrl baseUrl() const { return m_process.baseUrl(); }
  const DemoIds& ids() const { return m_ids; }

  // A fresh access token of a demo user; empty when the sign-in fails.
  QString token(const QString& user) const;
  // A new text channel in the server, made by `owner`; its id, empty on failure.
  QString createTextChannel(const QString& serverId, const QString& name, const QString& owner = "ada");
  // Posts into the channel as the user; the message's id, empty on failure.
  QString post(const QString& channelId, const QString& user, const QString& content);
  // A client layer signed in as the user with its hub connected; null when either fails.
  std::unique_ptr<TestClient> connect(const QString& user) const;

private:
  ServiceProcess m_process;
  DemoIds m_ids;
};

} // namespace murmela::testing
