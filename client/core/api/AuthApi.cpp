/*
 * Turns sign-in, registration and session operations into REST requests and their answers into
 * records. The four calls that sign in or refresh answer with a SignInResult; storing its tokens
 * is left to the caller. The credential store is only read here, to supply the header for listing
 * sessions and revoking the others.
 */
#include "AuthApi.h"

#include "core/session/CredentialStore.h"

#include <QJsonArray>

namespace murmela {

AuthApi::AuthApi(RestClient* rest, CredentialStore* credentials, QObject* parent) :
    ApiGroup(rest, parent), m_credentials(credentials) {}

ApiCall<SignInResult> AuthApi::registerAccount(const RegisterForm& form) {
  QJsonArray accepted;
  for (const auto& [slug, version] : form.acceptedLegalDocuments)
    accepted.append(QJsonObject{{"slug", slug}, {"version", version}});
  QJsonObject body{{"username", form.username},
                   {"email", form.email},
                   {"password", form.password},
                   {"acceptedLegalDocuments", accepted}};
  // The trimmed name is what gets sent, so " Ada " goes out as "Ada"; username and email go
  // exactly as the form holds them.
  const QString displayName = form.displayName.trimmed();
  if (!displayName.isEmpty())
    body.insert("displayName", displayName);
  return record<SignInResult>(m_rest->post("/auth/register", body));
}

ApiCall<SignInResult> AuthApi::login(const QString& identifier, const QString& password) {
  return record<SignInResult>(
      m_rest->post("/auth/login", QJsonObject{{"identifier", identifier}, {"password", password}}));
}

ApiCall<SignInResult> AuthApi::exchangeHandoff(const QString& code) {
  return record<SignInResult>(m_rest->post("/auth/handoff/exchange", QJsonObject{{"code", code}}));
}

ApiCall<SignInResult> AuthApi::refresh(const QString& refreshToken) {
  return record<SignInResult>(m_rest->post("/auth/refresh", QJsonObject{{"token", refreshToken}}));
}

// Reads the store on each call, so the header carries the token stored at that moment. With no
// token the request still goes, just without the header.
void AuthApi::addRefreshTokenHeader(RestRequest& request) const {
  if (const auto token = m_credentials->read(CredentialStore::refreshTokenKey))
    request.headers.append({"X-Refresh-Token", token->toUtf8()});
}

ApiCall<QList<SessionEntry>> AuthApi::getSessions() {
  RestRequest request = RestRequest::get("/auth/sessions");
  addRefreshTokenHeader(request);
  return list<SessionEntry>(m_rest->send(request));
}

// The path names the session to end, so no refresh token header is added. seg keeps an id such as
// "a/b" in one segment, as "a%2Fb".
ApiCall<NoContent> AuthApi::revokeSession(const QString& id) {
  return nothing(m_rest->del("/auth/sessions/" + seg(id)));
}

ApiCall<NoContent> AuthApi::revokeOtherSessions() {
  RestRequest request = RestRequest::withBody("POST", "/auth/sessions/revoke-others", QJsonObject{});
  addRefreshTokenHeader(request);
  return nothing(m_rest->send(request));
}

ApiCall<LegalCatalog> LegalApi::getCatalog() {
  return record<LegalCatalog>(m_rest->get("/legal/catalog"));
}

} // namespace murmela
