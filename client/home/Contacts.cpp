/*
 * Builds the Contact records of the home space from what the client's stores hold at that moment.
 * Each record starts in the contactOf() overload for a UserSummary, which settles the name, the
 * status and the shared servers; the friend overload and findContact() add to its result. Contacts
 * are plain values, so a later change in a store doesn't reach one that was built before.
 */
#include "Contacts.h"

#include "HomeText.h"
#include "core/ClientContext.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/ServerStore.h"
#include "i18n/Formatting.h"
#include "i18n/Localization.h"

#include <algorithm>

namespace murmela {

// An absent value becomes an invalid QVariant, not an empty string, so the key stays in the map
// and a reader can still tell the two apart.
static QVariant optionalText(const std::optional<QString>& value) {
  return value ? QVariant(*value) : QVariant();
}

QVariantMap Contact::toVariant() const {
  QVariantList servers;
  for (const Server& server : sharedServers)
    servers << QVariantMap{{QStringLiteral("id"), server.id},
                           {QStringLiteral("name"), server.name},
                           {QStringLiteral("iconUrl"), optionalText(server.iconUrl)},
                           {QStringLiteral("memberCount"), server.memberCount}};
  return {{QStringLiteral("userId"), userId},
          {QStringLiteral("username"), username},
          {QStringLiteral("displayName"), displayName},
          {QStringLiteral("avatarUrl"), optionalText(avatarUrl)},
          {QStringLiteral("status"), status},
          {QStringLiteral("directConversationId"), optionalText(directConversationId)},
          {QStringLiteral("friendsSince"), optionalText(friendsSince)},
          {QStringLiteral("isFriend"), isFriend},
          {QStringLiteral("sharedServers"), servers},
          {QStringLiteral("sharedServerLabel"), sharedServerLabel}};
}

namespace home {

// Ranks below 3 keep their own text; 3 or higher, whatever the text was, gives "offline".
QString knownStatus(const QString& status) {
  return statusRank(status) < 3 ? status : QStringLiteral("offline");
}

QList<Server> sharedServers(const ServerStore& servers, const QString& userId, Language language) {
  QList<Server> shared;
  for (const Server& server : servers.servers()) {
    // A server whose members aren't loaded is left out even if the user belongs to it, so the same
    // call can return more once its list arrives.
    if (!servers.hasMembers(server.id))
      continue;
    const QList<Member> members = servers.members(server.id);
    if (std::any_of(members.begin(), members.end(), [&](const Member& m) { return m.userId == userId; }))
      shared << server;
  }
  // Stable, so servers whose names compare equal keep the store's order.
  std::stable_sort(shared.begin(), shared.end(), [&](const Server& a, const Server& b) {
    return compareText(a.name, b.name, language) < 0;
  });
  return shared;
}

static void fillServers(Contact& contact, const ServerStore& servers, Language language) {
  contact.sharedServers = sharedServers(servers, contact.userId, language);
  QStringList names;
  for (const Server& server : contact.sharedServers)
    names << server.name;
  // The label takes the names in the sorted order of sharedServers, so that list has to be filled
  // first.
  contact.sharedServerLabel = sharedServerLabel(names);
}

Contact contactOf(const UserSummary& user, const ServerStore& servers, Language language) {
  Contact contact;
  contact.userId = user.userId;
  contact.username = user.username;
  // The trim only tests for blankness: "  " gives way to the username, while " Ana " is kept with
  // its spaces.
  contact.displayName = user.displayName.trimmed().isEmpty() ? user.username : user.displayName;
  contact.avatarUrl = user.avatarUrl;
  contact.status = knownStatus(user.status);
  fillServers(contact, servers, language);
  return contact;
}

Contact contactOf(const Friend& entry, const ServerStore& servers, Language language) {
  Contact contact = contactOf(entry.user, servers, language);
  contact.isFriend = true;
  contact.directConversationId = entry.directConversationId;
  contact.friendsSince = entry.friendsSince;
  return contact;
}

std::optional<Contact> findContact(const ClientContext& context, const QString& userId) {
  if (userId.isEmpty())
    return std::nullopt;
  const Language language = context.localization()->currentLanguage();
  const ServerStore& servers = *context.servers();
  if (const Friend* entry = context.friends()->findFriend(userId))
    return contactOf(*entry, servers, language);
  // A match in a group is only held in reserve while the loop looks for a direct conversation.
  // With group G before direct D, G yields a contact without a conversation id, then D replaces it
  // with one that carries D's id and ends the search.
  std::optional<Contact> found;
  for (const ConversationSummary& summary : context.conversations()->summaries()) {
    for (const ConversationMember& member : summary.members) {
      if (member.userId != userId)
        continue;
      found = contactOf(
          UserSummary{member.userId, member.username, member.displayName, member.avatarUrl, member.status},
          servers, language);
      if (!isGroup(summary))
        found->directConversationId = summary.id;
    }
    if (found && found->directConversationId)
      return found;
  }
  if (found)
    return found;
  // Contacts found from here on have no direct conversation id, and isFriend stays false.
  for (const UserSearchResult& result : context.friends()->searchResults())
    if (result.user.userId == userId)
      return contactOf(result.user, servers, language);
  for (const Server& server : servers.servers())
    for (const Member& member : servers.members(server.id))
      if (member.userId == userId)
        return contactOf(
            UserSummary{member.userId, member.username, member.displayName, member.avatarUrl, member.status},
            servers, language);
  return std::nullopt;
}

// Names are compared only between equal ranks, so an online "Zoe" comes before an idle "Ana";
// contacts equal in both keep their incoming order.
void sortFriendContacts(QList<Contact>& contacts, Language language) {
  std::stable_sort(contacts.begin(), contacts.end(), [&](const Contact& a, const Contact& b) {
    if (statusRank(a.status) != statusRank(b.status))
      return statusRank(a.status) < statusRank(b.status);
    return compareText(a.displayName, b.displayName, language) < 0;
  });
}

} // namespace home
} // namespace murmela
