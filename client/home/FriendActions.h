#pragma once

#include "core/api/SocialRecords.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace murmela::home {

// The friend actions of the contact panel. Each runs once at a time per target (its key).
enum class FriendAction { SendRequest, Accept, Reject, Withdraw, RemoveFriend, OpenDirectMessage };

QString actionName(FriendAction action);
std::optional<FriendAction> actionNamed(const QString& name);
// "action:target", the key a running action is known by.
QString actionKey(FriendAction action, const QString& targetId);

// One button of a person's row: what it runs on which id, and its labels (dictionary keys).
struct RowAction {
  FriendAction action;
  QString targetId;
  QString labelKey;
  QString busyLabelKey; // the label while it runs; the plain label when it has none
  bool operator==(const RowAction&) const = default;
};

// What a search result offers, by its relationship state: buttons, or only a chip (a dictionary key).
struct ResultActions {
  QList<RowAction> buttons;
  QString chipKey;
};
// hasDirectConversation: a direct conversation with that friend exists (the button reads "open").
ResultActions resultActions(const UserSearchResult& result, bool hasDirectConversation);

RowAction acceptButton(const QString& friendshipId);
RowAction rejectButton(const QString& friendshipId);
RowAction withdrawButton(const QString& friendshipId);

} // namespace murmela::home
