/*
 * Supplies access tokens, renews them and ends the sign-in. authorizedFetch gets its token from
 * ensureAccessToken, which turns to refreshSession when the stored token is near its end or a
 * refresh is forced; a successful refresh passes through persistSession. Overlapping refreshes
 * share m_runningRefresh and m_restartPending. Both forced endings meet in endAndReload, while
 * signOut has a longer path of its own.
 */
#include "Session.h"

#include "AuthStore.h"
#include "CredentialStore.h"
#include "PresencePreferenceStore.h"
#include "SessionHooks.h"
#include "TokenExpiry.h"
#include "core/storage/LocalStorage.h"

#include <QDebug>
#include <QJsonObject>

namespace murmela {

Session::Session(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {
  connect(m_parts.auth, &AuthStore::logoutRequested, this, [this] { signOut(); });
}

void Session::persistSession(const SignInResult& result) {
  // A new sign-in arms endAndReload again, which otherwise ignores every call after its first.
  m_ending = false;
  m_parts.auth->setAuth(result.user, result.accessToken, result.refreshToken);
}

void Session::clearStoredSession() {
  m_parts.credentials->remove(CredentialStore::accessTokenKey);
  m_parts.credentials->remove(CredentialStore::refreshTokenKey);
  m_parts.storage->removeItem(AuthStore::userKey);
  if (m_parts.hooks->clearVoiceResume)
    m_parts.hooks->clearVoiceResume();
}

ApiCall<Session::OptionalSignIn> Session::refreshSession(bool restartRealtime) {
  const std::optional<QString> refreshToken = m_parts.credentials->read(CredentialStore::refreshTokenKey);
  if (!refreshToken)
    return ApiCall<OptionalSignIn>::resolved(std::nullopt);
  // Combined with "or", so a later caller's false cannot take back an earlier true. This also
  // counts for callers who join a refresh already running.
  m_restartPending = m_restartPending || restartRealtime;
  // Each caller gets a call of its own, so that one caller's cancel leaves the others waiting.
  ApiCall<OptionalSignIn> mine;
  const auto hand = [mine](const OptionalSignIn& result) { mine.resolve(result); };
  if (m_runningRefresh) {
    m_runningRefresh->then(nullptr, hand);
    return mine;
  }

  ApiCall<OptionalSignIn> refresh;
  m_runningRefresh = refresh;
  refresh.then(nullptr, hand);
  // Sent directly, outside the request rules, so that a failed refresh never asks for another refresh.
  m_parts.transport
      ->send(RestRequest::withBody("POST", QStringLiteral("/auth/refresh"),
                                   QJsonObject{{QStringLiteral("token"), *refreshToken}}),
             std::nullopt)
      .then(this, [this, refresh](const HttpResponse& response) {
        // Both members are cleared before any caller is answered, so a callback that asks for
        // another refresh starts a new one instead of joining the finished one.
        m_runningRefresh.reset();
        const bool restart = m_restartPending;
        m_restartPending = false;
        const SignInResult result = SignInResult::fromJson(response.json().toObject());
        // A successful status without an access token counts as a failure too. The stored tokens
        // are left as they are; ending the sign-in is up to the caller.
        if (!response.isSuccess() || result.accessToken.isEmpty()) {
          qInfo().noquote() << "[auth] token refresh failed with status" << response.status;
          refresh.resolve(std::nullopt);
          return;
        }
        // Stored before the callers are answered, so they already read the new tokens. The
        // realtime restart is started but not waited for.
        persistSession(result);
        if (restart)
          SessionHooks::run(m_parts.hooks->restartRealtime, [] {});
        refresh.resolve(result);
      });
  return mine;
}

ApiCall<Session::OptionalToken> Session::ensureAccessToken(bool forceRefresh, int minValiditySeconds,
                                                           bool restartRealtime) {
  const std::optional<QString> token = m_parts.credentials->read(CredentialStore::accessTokenKey);
  if (!token)
    return ApiCall<OptionalToken>::resolved(std::nullopt);
  // With 50 s left, a token passes a minimum of 45 and is renewed for a minimum of 60.
  if (!forceRefresh && !tokenExpiresWithin(*token, minValiditySeconds))
    return ApiCall<OptionalToken>::resolved(token);
  // Not a mapped call: cancelling this token request must not cancel the refresh other callers share.
  ApiCall<OptionalToken> out;
  refreshSession(restartRealtime).then(nullptr, [out](const OptionalSignIn& result) {
    out.resolve(result ? OptionalToken(result->accessToken) : std::nullopt);
  });
  return out;
}

ApiCall<Session::OptionalResponse> Session::authorizedFetch(const RestRequest& request,
                                                            int minValiditySeconds, bool retryUnauthorized,
                                                            bool restartRealtimeOnRefresh) {
  ApiCall<OptionalResponse> out;
  ensureAccessToken(false, minValiditySeconds).then(this, [=, this](const OptionalToken& token) {
    if (!token) {
      out.resolve(std::nullopt);
      return;
    }
    m_parts.transport->send(request, token).then(this, [=, this](const HttpResponse& first) {
      if (!retryUnauthorized || first.status != 401) {
        out.resolve(first);
        return;
      }
      // Forced, because the service refused a token whose own expiry may still look fine; the 0 is
      // not consulted then.
      ensureAccessToken(true, 0, restartRealtimeOnRefresh)
          .then(this, [=, this](const OptionalToken& renewed) {
            // The caller gets the original 401, so that null keeps meaning the request was never
            // sent.
            if (!renewed) {
              out.resolve(first);
              return;
            }
            m_parts.transport->send(request, renewed).then(this, [out](const HttpResponse& second) {
              out.resolve(second);
            });
          });
    });
  });
  return out;
}

void Session::expireSession() {
  qInfo().noquote() << "[auth] the sign-in could not be renewed; signing out";
  endAndReload();
}

void Session::endBannedSession() {
  qInfo().noquote() << "[auth] the account is restricted across the platform; signing out";
  endAndReload();
}

void Session::endAndReload() {
  // Many requests can fail together; the client layer is restarted once.
  if (m_ending)
    return;
  // Set before the hub is stopped, since that step may finish later and more failures can arrive
  // meanwhile.
  m_ending = true;
  SessionHooks::run(m_parts.hooks->stopRealtime, [this] {
    clearStoredSession();
    if (m_parts.reload)
      m_parts.reload();
  });
}

ApiCall<NoContent> Session::signOut() {
  ApiCall<NoContent> done;
  SessionHooks::run(m_parts.hooks->leaveVoice, [this, done] {
    SessionHooks::run(m_parts.hooks->stopRealtime, [this, done] {
      // Runs only after voice and hub have finished. The auth store is cleared last, so whoever
      // reacts to the sign-out finds the preference and the stores already reset.
      clearStoredSession();
      m_parts.presence->reset();
      if (m_parts.resetStores)
        m_parts.resetStores();
      m_parts.auth->clear();
      qInfo().noquote() << "[auth] signed out";
      done.resolve(NoContent{});
    });
  });
  return done;
}

} // namespace murmela
