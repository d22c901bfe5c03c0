#pragma once

#include "ApiGroup.h"
#include "AuthRecords.h"

namespace murmela {

class CredentialStore;

struct RegisterForm {
  QString username;
  QString displayName; // left out when empty after trimming
  QString email;
  QString password;
  QList<QPair<QString, QString>> acceptedLegalDocuments; // slug, version
};

// Sign-in, registration and the account's active sign-ins.
class AuthApi : public ApiGroup {
  Q_OBJECT
public:
  AuthApi(RestClient* rest, CredentialStore* credentials, QObject* parent = nullptr);

  ApiCall<SignInResult> registerAccount(const RegisterForm& form);
  ApiCall<SignInResult> login(const QString& identifier, const QString& password);
  ApiCall<SignInResult> exchangeHandoff(const QString& code);
  // No screen uses it: the session's own refresh goes outside the request rules.
  ApiCall<SignInResult> refresh(const QString& refreshToken);
  // Both send "X-Refresh-Token" with the stored refresh token when there is one.
  ApiCall<QList<SessionEntry>> getSessions();
  ApiCall<NoContent> revokeSession(const QString& id);
  ApiCall<NoContent> revokeOtherSessions();

private:
  void addRefreshTokenHeader(RestRequest& request) const;
  CredentialStore* m_credentials;
};

class LegalApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  ApiCall<LegalCatalog> getCatalog();
};

} // namespace murmela
