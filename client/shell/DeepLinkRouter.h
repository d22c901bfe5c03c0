#pragma once

#include "DeepLink.h"
#include "core/api/ApiError.h"
#include "core/api/ServerRecords.h"
#include "desktop/HostEventSubscription.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace murmela {

class ClientContext;

// Handoff and invite codes from links: the links that started the process, every link opened later,
// the pending invite until the user is signed in, and the exchange or join of each code once.
class DeepLinkRouter : public QObject {
  Q_OBJECT
public:
  // Opens a server the user has just joined (the record as the join returned it) or, with only an id,
  // one the user already belonged to.
  struct Opener {
    std::function<void(const Server& server)> joined;
    std::function<void(const QString& serverId)> existing;
  };

  explicit DeepLinkRouter(ClientContext* context, QObject* parent = nullptr);

  void setOpener(Opener opener) { m_opener = std::move(opener); }
  // Reads the links that started the process and listens for later ones; without a host, nothing.
  void start();

  // A list of links: the first that yields a code is used.
  void handleLinks(const QStringList& links);
  void handleCodes(const DeepLinkCodes& codes);
  // Each handoff code is exchanged once; a failed exchange may be tried again.
  void completeHandoff(const QString& handoffCode, const std::optional<QString>& inviteCode);
  // Each invite code is joined once; a failed join may be tried again.
  void joinInviteCode(const QString& code);

  const std::optional<QString>& pendingInvite() const { return m_pendingInvite; }

Q_SIGNALS:
  // A join or handoff finished, for tests and the benchmark: ok or not.
  void handoffFinished(bool ok);
  void inviteFinished(const QString& code, bool ok);

private:
  void joinPendingInvite();
  void inviteFailed(const QString& code, const ApiError& error);

  ClientContext* m_context;
  Opener m_opener;
  HostEventSubscription m_newLinks;
  QSet<QString> m_handoffCodes;
  QSet<QString> m_inviteCodes;
  std::optional<QString> m_pendingInvite;
};

} // namespace murmela
