#pragma once

#include "ApiGroup.h"
#include "AuthRecords.h"
#include "ServerApi.h"
#include "ServerRecords.h"
#include "SocialRecords.h"

namespace murmela {

// The fields of an own-profile change; absent fields are not sent. An empty about text or pronoun text
// is sent as its clear flag.
struct ProfileChanges {
  std::optional<QString> status;
  std::optional<QString> displayName;
  std::optional<QString> aboutMe;
  std::optional<QString> pronouns;
  std::optional<bool> allowDirectMessagesFromNonFriends;
  QJsonObject toJson() const;
};

class UserApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  ApiCall<User> getMe();
  ApiCall<User> updateMe(const ProfileChanges& changes);
  ApiCall<UploadSession> createAvatarUploadSession(const FileDescription& file);
  ApiCall<User> finalizeAvatarUpload(const QString& objectKey);
  ApiCall<User> deleteAvatar();
  ApiCall<QList<Emoji>> getEmojis();
  ApiCall<ProfileSummary> getProfileSummary(const QString& userId);
  ApiCall<Note> getNote(const QString& userId);
  ApiCall<Note> saveNote(const QString& userId, const QString& content);
};

} // namespace murmela
