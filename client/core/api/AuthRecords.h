/*
 * Plain value records for the signed-in user, sign-in results, legal texts, active sessions and
 * uploads. Each has a static fromJson that fills it from a service answer; User can also be
 * written back and merged with a partial update. Optional strings tell an absent value from an
 * empty one, which plain strings cannot.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace murmela {

// The signed-in user; fields missing on reading take these defaults.
struct User {
  QString id;
  QString username;
  QString displayName;
  QString email;
  std::optional<QString> avatarUrl;
  std::optional<QString> bannerUrl;
  std::optional<QString> aboutMe;
  std::optional<QString> pronouns;
  // fromJson assigns this field even when the key is missing, using its own fallback, so a changed
  // default must be changed there too.
  QString status = QStringLiteral("offline");
  bool isPlatformAdmin = false;
  bool allowDirectMessagesFromNonFriends = true;

  static User fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  // The fields of `partial` written over this user.
  User merged(const QJsonObject& partial) const;
  // Compares each field, so two copies of the same user differ as soon as one status changes.
  bool operator==(const User&) const = default;
};

struct SignInResult {
  QString accessToken;
  QString refreshToken;
  User user;
  static SignInResult fromJson(const QJsonObject& o);
};

struct LegalSection {
  QString title;
  QStringList paragraphs;
  QStringList bullets;
  static LegalSection fromJson(const QJsonObject& o);
};

struct LegalDocument {
  QString slug;
  QString version;
  QString title;
  QString summary;
  QString eyebrow;
  QString updatedAt;
  bool requiredForRegistration = false;
  QList<LegalSection> sections;
  static LegalDocument fromJson(const QJsonObject& o);
};

struct LegalCatalog {
  QList<LegalDocument> documents;
  static LegalCatalog fromJson(const QJsonObject& o);
};

// One active sign-in of the account.
struct SessionEntry {
  QString id;
  std::optional<QString> deviceLabel;
  std::optional<QString> userAgent;
  std::optional<QString> ipAddress;
  // Kept as the text received; nothing is parsed as a date on reading.
  QString lastSeenAt;
  bool isCurrent = false;
  static SessionEntry fromJson(const QJsonObject& o);
};

// A storage form to upload one file to.
struct UploadSession {
  QString uploadUrl;
  QJsonObject fields;
  QString objectKey;
  std::optional<QString> publicUrl;
  static UploadSession fromJson(const QJsonObject& o);
};

} // namespace murmela
