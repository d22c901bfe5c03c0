/*
 * Handles accounts and sign-ins: registration, login, token refresh, one-time handoff codes, and
 * listing and ending sessions. Registration, login and handoff exchange all end in openSession,
 * which creates the session row and returns an access token with a refresh token. Refreshing keeps
 * that row and swaps its token hash, so a session keeps its id for its whole life. Revoking goes
 * through endSession, which also cuts the live connections. Refresh tokens and handoff codes are
 * stored only as hashes.
 */
#include "LegalDocuments.h"
#include "Records.h"
#include "Routes.h"
#include "Sessions.h"
#include "Voice.h"
#include "auth/Crypto.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"
#include "hub/ChatHub.h"

#include <QDebug>
#include <QRegularExpression>

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("auth.request_invalid");

ApiError authError(int status, const QString& code, const QString& message) {
  return ApiError(status, code, message);
}

// Counted from now, and called again at each refresh, so the expiry slides. With refreshTokenDays
// at 30, a refresh on day 20 moves the end to day 50.
QString refreshExpiry(const ServiceContext& ctx) {
  return isoTime(QDateTime::currentDateTimeUtc().addDays(ctx.config.refreshTokenDays));
}

// The user must exist, because the row is used without a check. The refresh token is passed in as
// plain text since the database has only its hash and could not supply it.
QJsonObject signInResult(ServiceContext& ctx, const QString& userId, const QString& sessionId,
                         const QString& refreshToken) {
  const auto user = ctx.db.row("SELECT * FROM users WHERE id = ?", {userId});
  return {{"accessToken", ctx.tokens.issue(userId, sessionId)},
          {"refreshToken", refreshToken},
          {"user", userJson(ctx, *user)}};
}

// The session named by "X-Refresh-Token", else the one of the access token.
QString currentSessionId(ServiceContext& ctx, const HttpRequest& req) {
  const QByteArray header = req.header("x-refresh-token").trimmed();
  if (!header.isEmpty()) {
    // The user id in the condition keeps a token of another account from selecting that account's
    // session. An unknown or already rotated token finds nothing either, and the session of the
    // access token is used.
    const QVariant id = ctx.db.scalar("SELECT id FROM sessions WHERE refresh_hash = ? AND user_id = ?",
                                      {refreshHash(QString::fromUtf8(header)), req.userId});
    if (!id.isNull())
      return id.toString();
  }
  return req.sessionId;
}

// A revoked sign-in loses its live connections at once, not when its access token runs out: its hub
// sockets, and the voice room when this sign-in joined it (the media connection goes with it).
void endSession(ServiceContext& ctx, const QString& sessionId) {
  const QString userId = ctx.db.scalar("SELECT user_id FROM sessions WHERE id = ?", {sessionId}).toString();
  // The condition on revoked_at keeps the first revocation time when a session is ended twice.
  ctx.db.exec("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL",
              {nowIso(), sessionId});
  ctx.hub.disconnectSession(sessionId);
  // A user can have several sessions, so voice is left only when this one joined it; a call on
  // another device goes on.
  if (const auto voice = ctx.voice.presenceOf(userId); voice && voice->sessionId == sessionId)
    leaveVoice(ctx, userId);
}

// The input is checked completely before the transaction opens, so a malformed request never
// reaches the user tables.
HttpResponse registerUser(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const QString username = body.requiredString("username", "auth.username_invalid");
  // Single separators are allowed between letters or digits only: "ada.l" matches, while "ada..l",
  // "_ada" and "ada-" do not. Capitals are refused rather than lowered, so login can lower what
  // was typed and still find the name.
  static const QRegularExpression usernamePattern(QStringLiteral("^[a-z0-9]+([._-]?[a-z0-9]+)*$"));
  if (username.size() < 3 || username.size() > 32 || !usernamePattern.match(username).hasMatch())
    throw badRequest("auth.username_invalid", "The username is not valid.");
  // Stored in lower case, which makes the uniqueness check below and the lookup at login
  // independent of how the address was typed.
  const QString email = body.requiredString("email", "auth.email_invalid").toLower();
  static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (email.size() > 254 || !emailPattern.match(email).hasMatch())
    throw badRequest("auth.email_invalid", "The email address is not valid.");
  // Read as optional so that a missing password gets its own error code. It is not trimmed, here
  // or at login, so spaces at the ends count.
  const QString password = body.optionalString("password").value_or(QString());
  if (password.isEmpty())
    throw badRequest("auth.credential_required", "A password is required.");
  if (password.size() < 8 || password.size() > 256)
    throw badRequest("auth.password_invalid", "The password must have 8 to 256 characters.");
  // The length is measured after trimming, and a name of blanks alone falls back to the username.
  QString displayName = body.optionalString("displayName").value_or(QString()).trimmed();
  if (displayName.size() > 64)
    body.invalid("displayName");
  if (displayName.isEmpty())
    displayName = username;

  // Maps slug to accepted version; when a slug is repeated, the last entry wins.
  QHash<QString, QString> accepted;
  for (const QJsonValue& v : body.optionalArray("acceptedLegalDocuments").value_or(QJsonArray())) {
    if (!v.isObject())
      body.invalid("acceptedLegalDocuments");
    accepted.insert(v.toObject().value("slug").toString(), v.toObject().value("version").toString());
  }
  QList<QJsonObject> required;
  for (const QJsonValue& doc : legalDocuments()) {
    const QJsonObject d = doc.toObject();
    if (d.value("requiredForRegistration").toBool()) {
      required.append(d);
      // Versions must be equal, so accepting "1" does not count when the current one is "2". A
      // document left out of the request reads as an empty version.
      if (accepted.value(d.value("slug").toString()) != d.value("version").toString())
        throw badRequest("auth.legal_documents_required", "Every current agreement must be accepted.");
    }
  }

  // One transaction covers the uniqueness checks, the user, the acceptances and the first session,
  // so that no account is left without its recorded agreements.
  Transaction tx(ctx.db);
  if (ctx.db.exists("SELECT 1 FROM users WHERE username = ?", {username}))
    throw conflict("auth.username_taken", "This username is taken.");
  if (ctx.db.exists("SELECT 1 FROM users WHERE email = ?", {email}))
    throw conflict("auth.email_taken", "This email address is already registered.");
  // Password hashing is costly by design, so it comes after the checks that can still refuse the
  // request. An empty result means that hashing failed, and no user is written.
  const QString hash =
      crypto::hashPassword(password, ctx.config.argon2OpsLimit, ctx.config.argon2MemLimitBytes);
  if (hash.isEmpty())
    throw ApiError(500, "common.internal_error", "Internal error.");
  const QString id = newId();
  ctx.db.exec("INSERT INTO users (id, username, email, display_name, password_hash, created_at) VALUES (?, "
              "?, ?, ?, ?, ?)",
              {id, username, email, displayName, hash, nowIso()});
  for (const QJsonObject& d : required)
    ctx.db.exec("INSERT INTO legal_acceptances (user_id, slug, version, accepted_at) VALUES (?, ?, ?, ?)",
                {id, d.value("slug").toString(), d.value("version").toString(), nowIso()});
  // Must follow the insert and run inside the transaction, since it reads the new user row back.
  const QJsonObject result = openSession(ctx, id, req);
  tx.commit();
  qInfo().noquote() << "[auth] registered user" << username;
  return HttpResponse::json(result);
}

HttpResponse login(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const QString identifier = body.optionalString("identifier").value_or(QString()).trimmed().toLower();
  const QString password = body.optionalString("password").value_or(QString());
  if (identifier.isEmpty() || password.isEmpty())
    throw badRequest("auth.credential_required", "Identifier and password are required.");
  // Asked before the user is looked up, so a limited identifier costs no password verification.
  if (const int wait = ctx.loginLimiter.retryAfter(identifier, false))
    throw rateLimited("common.rate_limited", wait);
  const auto user = ctx.db.row("SELECT id, password_hash FROM users WHERE username = ? OR email = ?",
                               {identifier, identifier});
  // An unknown user and a wrong password share this branch: both count against the limiter and get
  // the same answer.
  if (!user || !crypto::verifyPassword(user->value("password_hash").toString(), password)) {
    ctx.loginLimiter.hit(identifier);
    // 400, not 401: a 401 would make the client try a token refresh instead of showing the error.
    throw authError(400, "auth.invalid_credentials", "The username or password is wrong.");
  }
  // A successful login forgets the earlier failures for this identifier.
  ctx.loginLimiter.clear(identifier);
  return HttpResponse::json(openSession(ctx, user->value("id").toString(), req));
}

HttpResponse refresh(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const QString token = body.optionalString("token").value_or(QString()).trimmed();
  const auto invalid = [] {
    return authError(401, "auth.refresh_token_invalid", "The refresh token is not valid.");
  };
  if (token.isEmpty())
    throw invalid();
  Transaction tx(ctx.db);
  const QString hash = refreshHash(token);
  // Only the current token of a session that is not revoked matches. A rotated token no longer
  // does, because its hash was replaced in the row.
  const auto session =
      ctx.db.row("SELECT s.id, s.user_id, s.expires_at, u.is_bot FROM sessions s JOIN users u ON "
                 "u.id = s.user_id WHERE s.refresh_hash = ? AND s.revoked_at IS NULL",
                 {hash});
  if (!session) {
    // A rotated token seen again means two holders: whichever is the thief, the sign-in ends.
    const QVariant reused =
        ctx.db.scalar("SELECT session_id FROM spent_refresh_tokens WHERE hash = ?", {hash});
    if (!reused.isNull()) {
      endSession(ctx, reused.toString());
      // Committed before the throw below, so that the revocation lasts although the request itself
      // fails.
      tx.commit();
      qWarning().noquote() << "[auth] a rotated refresh token was used again; session" << reused.toString()
                           << "revoked";
    }
    throw invalid();
  }
  // The times are compared as text, which needs isoTime and nowIso to write formats that sort in
  // time order. A session that expires at exactly this moment counts as expired.
  if (session->value("expires_at").toString() <= nowIso())
    throw invalid();
  if (session->value("is_bot").toBool())
    throw authError(400, "auth.refresh_bot_unsupported", "Bots cannot refresh sessions.");
  // Rotation: the presented token stops working at once.
  const QString next = crypto::randomToken();
  // The same row gets the new hash and a new expiry, so the session id stays valid for the hub,
  // voice and the session list.
  ctx.db.exec("UPDATE sessions SET refresh_hash = ?, last_seen_at = ?, expires_at = ? WHERE id = ?",
              {refreshHash(next), nowIso(), refreshExpiry(ctx), session->value("id")});
  // Remembers the replaced hash so that a later use is recognised as reuse and not just as an
  // unknown token. It belongs in the same transaction as the update, or a rotation could go
  // unrecorded.
  ctx.db.exec("INSERT OR IGNORE INTO spent_refresh_tokens (hash, session_id) VALUES (?, ?)",
              {hash, session->value("id")});
  tx.commit();
  return HttpResponse::json(
      signInResult(ctx, session->value("user_id").toString(), session->value("id").toString(), next));
}

// Lets a signed-in user start a session elsewhere. The plain code appears only in this answer and
// works for 300 seconds, which is five minutes.
HttpResponse createHandoff(ServiceContext& ctx, HttpRequest& req) {
  const QString code = crypto::randomToken(24);
  const QString expires = isoTime(QDateTime::currentDateTimeUtc().addSecs(300));
  ctx.db.exec("INSERT INTO handoff_codes (code_hash, user_id, expires_at) VALUES (?, ?, ?)",
              {crypto::sha256Hex(code.toUtf8()), req.userId, expires});
  return HttpResponse::json(QJsonObject{{"code", code}, {"expiresAt", expires}});
}

HttpResponse exchangeHandoff(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const QString code = body.requiredString("code", "auth.handoff_code_required");
  Transaction tx(ctx.db);
  const QString hash = crypto::sha256Hex(code.toUtf8());
  const auto row =
      ctx.db.row("SELECT user_id, expires_at, used_at FROM handoff_codes WHERE code_hash = ?", {hash});
  // Unknown, used and expired codes get the same error, so the answer does not tell which it was.
  if (!row || !row->value("used_at").isNull() || row->value("expires_at").toString() <= nowIso())
    throw badRequest("auth.handoff_code_invalid", "The sign-in code is not valid.");
  // Marking the code as used and opening the session are committed together, so a code is not
  // spent without a session coming from it.
  ctx.db.exec("UPDATE handoff_codes SET used_at = ? WHERE code_hash = ?", {nowIso(), hash});
  const QJsonObject result = openSession(ctx, row->value("user_id").toString(), req);
  tx.commit();
  return HttpResponse::json(result);
}

HttpResponse listSessions(ServiceContext& ctx, HttpRequest& req) {
  // Resolved once, before the loop, to mark the caller's own entry in the list.
  const QString current = currentSessionId(ctx, req);
  QJsonArray out;
  for (const Row& s :
       ctx.db.rows("SELECT * FROM sessions WHERE user_id = ? AND revoked_at IS NULL AND expires_at > ? "
                   "ORDER BY last_seen_at DESC",
                   {req.userId, nowIso()}))
    out.append(QJsonObject{{"id", s["id"].toString()},
                           {"deviceLabel", nullable(s["device_label"])},
                           {"userAgent", nullable(s["user_agent"])},
                           {"ipAddress", nullable(s["ip_address"])},
                           {"lastSeenAt", s["last_seen_at"].toString()},
                           {"isCurrent", s["id"].toString() == current}});
  return HttpResponse::json(out);
}

HttpResponse revokeSession(ServiceContext& ctx, HttpRequest& req) {
  // The user id in the condition makes another user's session look like one that does not exist.
  if (!ctx.db.exists("SELECT 1 FROM sessions WHERE id = ? AND user_id = ? AND revoked_at IS NULL",
                     {req.param("id"), req.userId}))
    throw notFound("auth.session_not_found", "Session not found.");
  endSession(ctx, req.param("id"));
  return HttpResponse::noContent();
}

HttpResponse revokeOthers(ServiceContext& ctx, HttpRequest& req) {
  // Spares the session named by the refresh token header, or else that of the access token.
  // Expired sessions that were never revoked are ended as well.
  for (const Row& s :
       ctx.db.rows("SELECT id FROM sessions WHERE user_id = ? AND id <> ? AND revoked_at IS NULL",
                   {req.userId, currentSessionId(ctx, req)}))
    endSession(ctx, s["id"].toString());
  return HttpResponse::noContent();
}

// Signing out ends the sign-in of the access token: its refresh token and live connections with it.
HttpResponse signOut(ServiceContext& ctx, HttpRequest& req) {
  endSession(ctx, req.sessionId);
  return HttpResponse::noContent();
}

} // namespace

// The same token always gives the same hash, which lets a session be found by comparing hashes in
// a query. That suits long random tokens; passwords go through crypto::hashPassword instead.
QString refreshHash(const QString& refreshToken) {
  return crypto::sha256Hex(refreshToken.toUtf8());
}

// The ban check sits here because registration, login and handoff exchange all pass through it.
// Callers that already hold a transaction must commit it themselves after this returns.
QJsonObject openSession(ServiceContext& ctx, const QString& userId, const HttpRequest& request) {
  // The client recognises this ban by its code and by "platform-wide" in the message.
  if (!ctx.db.scalar("SELECT platform_revoked_at FROM users WHERE id = ?", {userId}).isNull())
    throw forbidden("auth.platform_banned", "This account is banned platform-wide.");
  const QString sessionId = newId();
  const QString refreshToken = crypto::randomToken();
  const QByteArray label = request.header("x-device-label");
  const QByteArray agent = request.header("user-agent");
  // Missing headers are stored as NULL. The limits of 200 and 400 count bytes, since the cut is
  // made before decoding.
  ctx.db.exec(
      "INSERT INTO sessions (id, user_id, refresh_hash, device_label, user_agent, ip_address, created_at, "
      "last_seen_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {sessionId, userId, refreshHash(refreshToken),
       label.isEmpty() ? QVariant() : QString::fromUtf8(label.left(200)),
       agent.isEmpty() ? QVariant() : QString::fromUtf8(agent.left(400)), request.remoteAddress.toString(),
       nowIso(), nowIso(), refreshExpiry(ctx)});
  return signInResult(ctx, userId, sessionId, refreshToken);
}

// The handlers keep a reference to ctx, so it must outlive the router. Refresh is public because
// the access token may already have run out by then; the refresh token in the body identifies the
// session instead.
void registerAuthRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  router.add("POST", "/api/auth/register", A::Public,
             [&ctx](HttpRequest& r) { return registerUser(ctx, r); });
  router.add("POST", "/api/auth/login", A::Public, [&ctx](HttpRequest& r) { return login(ctx, r); });
  router.add("POST", "/api/auth/refresh", A::Public, [&ctx](HttpRequest& r) { return refresh(ctx, r); });
  router.add("POST", "/api/auth/handoff", A::Authenticated,
             [&ctx](HttpRequest& r) { return createHandoff(ctx, r); });
  router.add("POST", "/api/auth/handoff/exchange", A::Public,
             [&ctx](HttpRequest& r) { return exchangeHandoff(ctx, r); });
  router.add("GET", "/api/auth/sessions", A::Authenticated,
             [&ctx](HttpRequest& r) { return listSessions(ctx, r); });
  router.add("DELETE", "/api/auth/sessions/{id}", A::Authenticated,
             [&ctx](HttpRequest& r) { return revokeSession(ctx, r); });
  router.add("POST", "/api/auth/sessions/revoke-others", A::Authenticated,
             [&ctx](HttpRequest& r) { return revokeOthers(ctx, r); });
  router.add("POST", "/api/auth/logout", A::Authenticated,
             [&ctx](HttpRequest& r) { return signOut(ctx, r); });
}

} // namespace murmela::service
