/*
 * Maps friend actions to text names and back through one table, and decides which buttons or chip
 * a user search result shows. The relationship state picks the branch, and the button builders
 * pair an action with its target id and label keys. Requests and direct messages target a user id,
 * while accept, reject and withdraw target a friendship id, so a target only makes sense together
 * with its action.
 */
#include "FriendActions.h"

namespace murmela::home {

namespace {
struct Named {
  FriendAction action;
  const char* name;
};
// Both lookups scan this table, so a new enum value needs a row here; without one, actionName()
// gives an empty string and actionNamed() can't find it.
constexpr Named names[] = {{FriendAction::SendRequest, "sendRequest"},
                           {FriendAction::Accept, "accept"},
                           {FriendAction::Reject, "reject"},
                           {FriendAction::Withdraw, "withdraw"},
                           {FriendAction::RemoveFriend, "removeFriend"},
                           {FriendAction::OpenDirectMessage, "openDirectMessage"}};
} // namespace

QString actionName(FriendAction action) {
  for (const Named& entry : names)
    if (entry.action == action)
      return QString::fromLatin1(entry.name);
  return {};
}

std::optional<FriendAction> actionNamed(const QString& name) {
  for (const Named& entry : names)
    if (name == QLatin1String(entry.name))
      return entry.action;
  return std::nullopt;
}

// Accepting friendship "42" gives "accept:42"; the action part keeps it apart from "reject:42" on
// the same target.
QString actionKey(FriendAction action, const QString& targetId) {
  return actionName(action) + QLatin1Char(':') + targetId;
}

RowAction acceptButton(const QString& friendshipId) {
  return {FriendAction::Accept, friendshipId, QStringLiteral("social.actions.accept"),
          QStringLiteral("social.actions.accepting")};
}

RowAction rejectButton(const QString& friendshipId) {
  return {FriendAction::Reject, friendshipId, QStringLiteral("social.actions.reject"),
          QStringLiteral("social.actions.reject")};
}

RowAction withdrawButton(const QString& friendshipId) {
  return {FriendAction::Withdraw, friendshipId, QStringLiteral("social.actions.cancel"),
          QStringLiteral("social.actions.cancelling")};
}

ResultActions resultActions(const UserSearchResult& result, bool hasDirectConversation) {
  const QString& state = result.relationshipState;
  const QString userId = result.user.userId;
  // Guards the dereferences below: an incoming or outgoing result without a friendship id falls
  // through every branch and comes back with no buttons and no chip, as does an unknown state.
  const bool hasFriendship = result.friendshipId && !result.friendshipId->isEmpty();
  ResultActions out;
  if (state == QLatin1String("friends")) {
    const QString label = hasDirectConversation ? QStringLiteral("social.actions.open")
                                                : QStringLiteral("social.actions.startMessage");
    out.buttons << RowAction{FriendAction::OpenDirectMessage, userId, label, label};
  } else if (state == QLatin1String("blocked")) {
    out.chipKey = QStringLiteral("social.state.blocked");
  } else if (state == QLatin1String("none") || state == QLatin1String("rejected")) {
    out.buttons << RowAction{FriendAction::SendRequest, userId, QStringLiteral("social.actions.sendRequest"),
                             QStringLiteral("social.actions.sendingRequest")};
  } else if (state == QLatin1String("incoming") && hasFriendship) {
    out.buttons << acceptButton(*result.friendshipId) << rejectButton(*result.friendshipId);
  } else if (state == QLatin1String("outgoing") && hasFriendship) {
    out.buttons << withdrawButton(*result.friendshipId);
  }
  return out;
}

} // namespace murmela::home
