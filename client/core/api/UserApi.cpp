/*
 * Maps calls about the own account and about single users onto REST routes under /users. Each
 * method starts its request through m_rest and turns the answer into a typed call with record or
 * list. A new avatar takes two of these calls with a storage upload between them: create the
 * session, send the file, then finalize with the object key.
 */
#include "UserApi.h"

namespace murmela {

// For aboutMe, unset adds nothing, "" adds clearAboutMe: true and "Hi" adds aboutMe: "Hi";
// pronouns work alike. The other fields have no clear flag, so an empty displayName is sent as it
// is.
QJsonObject ProfileChanges::toJson() const {
  QJsonObject body;
  if (status)
    body.insert("status", *status);
  if (displayName)
    body.insert("displayName", *displayName);
  if (aboutMe) {
    if (aboutMe->isEmpty())
      body.insert("clearAboutMe", true);
    else
      body.insert("aboutMe", *aboutMe);
  }
  if (pronouns) {
    if (pronouns->isEmpty())
      body.insert("clearPronouns", true);
    else
      body.insert("pronouns", *pronouns);
  }
  if (allowDirectMessagesFromNonFriends)
    body.insert("allowDirectMessagesFromNonFriends", *allowDirectMessagesFromNonFriends);
  return body;
}

ApiCall<User> UserApi::getMe() {
  return record<User>(m_rest->get("/users/me"));
}
ApiCall<User> UserApi::updateMe(const ProfileChanges& changes) {
  return record<User>(m_rest->patch("/users/me", changes.toJson()));
}
ApiCall<UploadSession> UserApi::createAvatarUploadSession(const FileDescription& file) {
  return record<UploadSession>(m_rest->post("/users/me/avatar/upload-session", file.toJson()));
}
ApiCall<User> UserApi::finalizeAvatarUpload(const QString& objectKey) {
  return record<User>(m_rest->post("/users/me/avatar/complete", QJsonObject{{"objectKey", objectKey}}));
}
ApiCall<User> UserApi::deleteAvatar() {
  return record<User>(m_rest->del("/users/me/avatar"));
}
ApiCall<QList<Emoji>> UserApi::getEmojis() {
  return list<Emoji>(m_rest->get("/users/me/emojis"));
}
ApiCall<ProfileSummary> UserApi::getProfileSummary(const QString& userId) {
  return record<ProfileSummary>(m_rest->get("/users/" + seg(userId) + "/profile"));
}
ApiCall<Note> UserApi::getNote(const QString& userId) {
  return record<Note>(m_rest->get("/users/" + seg(userId) + "/note"));
}
ApiCall<Note> UserApi::saveNote(const QString& userId, const QString& content) {
  // The text is trimmed, so "  hi " is sent as "hi" and a note of spaces as an empty string.
  return record<Note>(
      m_rest->put("/users/" + seg(userId) + "/note", QJsonObject{{"content", content.trimmed()}}));
}

} // namespace murmela
