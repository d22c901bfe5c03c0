#pragma once

#include "core/api/ApiCall.h"

#include <QJsonObject>
#include <QObject>

namespace murmela {

class ConversationStore;
class FriendsStore;
class Session;

// The reloads that hub events start. They tell nobody when they fail, a missing sign-in included: the
// state simply stays as it was. Each call ends with whether it changed the state (or, for the mark, was
// accepted), for the callers that chain on it.
class QuietReloaders : public QObject {
  Q_OBJECT
public:
  struct Parts {
    Session* session = nullptr;
    FriendsStore* friends = nullptr;
    ConversationStore* conversations = nullptr;
  };

  static constexpr int markReadMinTokenValiditySeconds = 30;

  QuietReloaders(Parts parts, QObject* parent);

  // GET "/friends" into the friends store.
  ApiCall<bool> reloadFriendsOverview();
  // GET "/conversations/{id}" upserted into the conversation store.
  ApiCall<bool> reloadConversation(const QString& conversationId);
  // POST "/notifications/read" with the body as it stands.
  ApiCall<bool> markNotificationsReadQuietly(const QJsonObject& body);

  // Answers to requests started before now are dropped: after a sign-out they would write the previous
  // account's data into the emptied stores.
  void dropPending() { ++m_generation; }

private:
  Parts m_parts;
  quint64 m_generation = 0;
};

} // namespace murmela
