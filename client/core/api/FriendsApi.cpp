/*
 * Maps friend lists, user search, friend requests and blocks to REST requests. Sending a request
 * and blocking name the target user in the body; the calls that act on something existing put its
 * id in the path through seg. Apart from the overview and the search, the calls answer with no
 * content, so a change brings no new state back.
 */
#include "FriendsApi.h"

namespace murmela {

ApiCall<FriendsOverview> FriendsApi::getOverview() {
  return record<FriendsOverview>(m_rest->get("/friends"));
}
ApiCall<QList<UserSearchResult>> FriendsApi::search(const QString& query) {
  // The text goes on as typed, with no trimming or minimum length; QueryParams does the escaping
  // when the URL is built.
  return list<UserSearchResult>(
      m_rest->get("/friends/search", QueryParams().add("q", std::optional<QString>(query))));
}
ApiCall<NoContent> FriendsApi::sendRequest(const QString& targetUserId) {
  return nothing(m_rest->post("/friends/requests", QJsonObject{{"targetUserId", targetUserId}}));
}
ApiCall<NoContent> FriendsApi::acceptRequest(const QString& friendshipId) {
  return nothing(m_rest->post("/friends/requests/" + seg(friendshipId) + "/accept"));
}
ApiCall<NoContent> FriendsApi::rejectRequest(const QString& friendshipId) {
  return nothing(m_rest->post("/friends/requests/" + seg(friendshipId) + "/reject"));
}
ApiCall<NoContent> FriendsApi::cancelRequest(const QString& friendshipId) {
  return nothing(m_rest->del("/friends/requests/" + seg(friendshipId)));
}
ApiCall<NoContent> FriendsApi::removeFriend(const QString& userId) {
  return nothing(m_rest->del("/friends/" + seg(userId)));
}
ApiCall<NoContent> FriendsApi::blockUser(const QString& targetUserId) {
  return nothing(m_rest->post("/friends/blocks", QJsonObject{{"targetUserId", targetUserId}}));
}
ApiCall<NoContent> FriendsApi::unblockUser(const QString& userId) {
  return nothing(m_rest->del("/friends/blocks/" + seg(userId)));
}

} // namespace murmela
