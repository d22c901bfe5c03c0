#pragma once

#include "core/api/ServerRecords.h"
#include "core/api/SocialRecords.h"
#include "i18n/Language.h"

#include <QList>
#include <QVariantMap>

#include <optional>

namespace murmela {

class ClientContext;
class ServerStore;

// A person as the home space shows them: a friend, or someone met in a conversation or a search.
struct Contact {
  QString userId;
  QString username;
  QString displayName;
  std::optional<QString> avatarUrl;
  QString status; // online, idle, dnd or offline
  std::optional<QString> directConversationId;
  std::optional<QString> friendsSince;
  bool isFriend = false;
  QList<Server> sharedServers;
  QString sharedServerLabel;

  // {userId, username, displayName, avatarUrl, status, directConversationId, friendsSince, isFriend,
  // sharedServers: [{id, name, iconUrl, memberCount}], sharedServerLabel}
  QVariantMap toVariant() const;
};

namespace home {

// Any status other than the four known ones reads as offline.
QString knownStatus(const QString& status);
// The loaded servers whose loaded member list holds the user, by name in the UI's collation.
QList<Server> sharedServers(const ServerStore& servers, const QString& userId, Language language);

Contact contactOf(const Friend& entry, const ServerStore& servers, Language language);
Contact contactOf(const UserSummary& user, const ServerStore& servers, Language language);
// The person with that id as best known: a friend, else a conversation member, a search result or a
// server member; none when nobody loaded knows them.
std::optional<Contact> findContact(const ClientContext& context, const QString& userId);

// Friends by presence (online, idle, dnd, offline), then display name in the UI's collation.
void sortFriendContacts(QList<Contact>& contacts, Language language);

} // namespace home
} // namespace murmela
