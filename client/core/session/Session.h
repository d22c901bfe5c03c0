#pragma once

#include "core/api/ApiCall.h"
#include "core/api/AuthRecords.h"
#include "core/api/HttpTransport.h"

#include <QObject>

#include <functional>
#include <optional>

namespace murmela {

class AuthStore;
class CredentialStore;
class LocalStorage;
class PresencePreferenceStore;
struct SessionHooks;

// Keeps the user signed in: gives every request a valid access token, renews it (one refresh at a time),
// and ends the sign-in, by the user's wish or when it cannot be renewed.
class Session : public QObject {
  Q_OBJECT
public:
  using OptionalToken = std::optional<QString>;
  using OptionalSignIn = std::optional<SignInResult>;
  using OptionalResponse = std::optional<HttpResponse>;

  struct Parts {
    HttpTransport* transport = nullptr;
    CredentialStore* credentials = nullptr;
    LocalStorage* storage = nullptr;
    AuthStore* auth = nullptr;
    PresencePreferenceStore* presence = nullptr;
    SessionHooks* hooks = nullptr;
    // Restarts the client layer from scratch (the forced sign-out).
    std::function<void()> reload;
    // Resets every state container on sign-out.
    std::function<void()> resetStores;
  };

  explicit Session(Parts parts, QObject* parent = nullptr);

  // Writes the tokens and the user and marks the user signed in.
  void persistSession(const SignInResult& result);
  // Removes the tokens, the stored user and the voice resume record.
  void clearStoredSession();

  // Single flight: concurrent callers share one POST "/auth/refresh"; the realtime restart after it runs
  // once when any of them asked for it. Null without a stored refresh token or when the refresh fails.
  ApiCall<OptionalSignIn> refreshSession(bool restartRealtime = false);
  // Null without a stored access token, even when a refresh token is stored.
  ApiCall<OptionalToken> ensureAccessToken(bool forceRefresh = false, int minValiditySeconds = 60,
                                           bool restartRealtime = false);
  // For the few calls made outside the REST client; never signs the user out. Null without a token.
  ApiCall<OptionalResponse> authorizedFetch(const RestRequest& request, int minValiditySeconds = 60,
                                            bool retryUnauthorized = true,
                                            bool restartRealtimeOnRefresh = true);

  // The sign-in cannot be renewed: stop the hub, clear the stored sign-in, restart the client layer.
  void expireSession();
  // The account is banned across the platform: the same as expireSession.
  void endBannedSession();
  // The user's sign-out: leave voice, stop the hub, clear the stored sign-in and reset every store.
  ApiCall<NoContent> signOut();

private:
  void endAndReload();

  Parts m_parts;
  std::optional<ApiCall<OptionalSignIn>> m_runningRefresh;
  bool m_restartPending = false;
  bool m_ending = false;
};

} // namespace murmela
