/*
 * Reads account, legal, session and upload JSON into records, and writes User back to JSON.
 * Missing or mistyped fields take defaults, so reading does not fail and callers must check for
 * empty values themselves. Nested records are read by their own fromJson, from the catalog down to
 * its sections.
 */
#include "AuthRecords.h"

#include "JsonRead.h"

namespace murmela {

using namespace json;

User User::fromJson(const QJsonObject& o) {
  User u;
  u.id = str(o, "id");
  u.username = str(o, "username");
  u.displayName = str(o, "displayName");
  u.email = str(o, "email");
  u.avatarUrl = optStr(o, "avatarUrl");
  u.bannerUrl = optStr(o, "bannerUrl");
  u.aboutMe = optStr(o, "aboutMe");
  u.pronouns = optStr(o, "pronouns");
  u.status = str(o, "status", QStringLiteral("offline"));
  u.isPlatformAdmin = boolean(o, "isPlatformAdmin");
  u.allowDirectMessagesFromNonFriends = boolean(o, "allowDirectMessagesFromNonFriends", true);
  return u;
}

// Must write each field under the key fromJson reads. merged passes through both, so a field
// present in only one of them would fall back to its default on each merge.
QJsonObject User::toJson() const {
  return {{"id", id},
          {"username", username},
          {"displayName", displayName},
          {"email", email},
          {"avatarUrl", nullable(avatarUrl)},
          {"bannerUrl", nullable(bannerUrl)},
          {"aboutMe", nullable(aboutMe)},
          {"pronouns", nullable(pronouns)},
          {"status", status},
          {"isPlatformAdmin", isPlatformAdmin},
          {"allowDirectMessagesFromNonFriends", allowDirectMessagesFromNonFriends}};
}

// Values replace, they are not checked against the old ones: {"avatarUrl":null} clears the avatar,
// and {"status":null} gives "offline" instead of keeping the current status. Keys that fromJson
// does not read are dropped.
User User::merged(const QJsonObject& partial) const {
  QJsonObject all = toJson();
  for (auto it = partial.begin(); it != partial.end(); ++it)
    all.insert(it.key(), it.value());
  return fromJson(all);
}

SignInResult SignInResult::fromJson(const QJsonObject& o) {
  // Without a "user" object the result holds a default User with an empty id.
  return {str(o, "accessToken"), str(o, "refreshToken"), User::fromJson(obj(o, "user"))};
}

LegalSection LegalSection::fromJson(const QJsonObject& o) {
  return {str(o, "title"), strList(o, "paragraphs"), strList(o, "bullets")};
}

LegalDocument LegalDocument::fromJson(const QJsonObject& o) {
  LegalDocument d;
  d.slug = str(o, "slug");
  d.version = str(o, "version");
  d.title = str(o, "title");
  d.summary = str(o, "summary");
  d.eyebrow = str(o, "eyebrow");
  d.updatedAt = str(o, "updatedAt");
  d.requiredForRegistration = boolean(o, "requiredForRegistration");
  d.sections = listOf<LegalSection>(o.value("sections"));
  return d;
}

LegalCatalog LegalCatalog::fromJson(const QJsonObject& o) {
  return {listOf<LegalDocument>(o.value("documents"))};
}

SessionEntry SessionEntry::fromJson(const QJsonObject& o) {
  // Values are matched to the fields by position. Three neighbours share one type, so swapping
  // them here or in the struct would still compile and mix up their contents.
  return {str(o, "id"),           optStr(o, "deviceLabel"), optStr(o, "userAgent"),
          optStr(o, "ipAddress"), str(o, "lastSeenAt"),     boolean(o, "isCurrent")};
}

UploadSession UploadSession::fromJson(const QJsonObject& o) {
  return {str(o, "uploadUrl"), obj(o, "fields"), str(o, "objectKey"), optStr(o, "publicUrl")};
}

} // namespace murmela
