/*
 * Sends REST requests with the session's token and turns the HTTP answer into a resolved or
 * rejected ApiCall. An attempt waits for a token, then for the transport; a 401 can lead to a
 * session refresh and one more attempt. Both attempts share the caller's ApiCall and one abort
 * slot, so a cancel reaches the request in flight.
 */
#include "RestClient.h"

#include "core/session/Session.h"

#include <QDebug>
#include <QJsonObject>

namespace murmela {

RestClient::RestClient(HttpTransport* transport, Session* session, QObject* parent) :
    QObject(parent), m_transport(transport), m_session(session) {}

// Other 403 answers are ordinary refusals, so the status must be joined by one of the two phrases,
// Turkish or English, matched case-sensitively.
bool RestClient::isPlatformBan(const HttpResponse& response) {
  if (response.status != 403)
    return false;
  const QString message = response.json().toObject().value(QStringLiteral("message")).toString();
  return message.contains(QLatin1String("platform genelinde")) ||
         message.contains(QLatin1String("platform-wide"));
}

ApiCall<QJsonValue> RestClient::send(const RestRequest& request) {
  ApiCall<QJsonValue> out;
  // Shared with the later callbacks, because the slot is filled only once a token has arrived;
  // until then a cancel finds it empty.
  auto abortCurrent = std::make_shared<std::function<void()>>();
  out.setAbort([abortCurrent] {
    if (*abortCurrent)
      (*abortCurrent)();
  });
  attempt(request, false, out, abortCurrent);
  return out;
}

void RestClient::attempt(const RestRequest& request, bool retried, ApiCall<QJsonValue> out,
                         std::shared_ptr<std::function<void()>> abortCurrent) {
  m_session->ensureAccessToken(false, minTokenValiditySeconds)
      .then(this, [=, this](const Session::OptionalToken& token) {
        if (out.isFinished())
          return;
        ApiCall<HttpResponse> sent = m_transport->send(request, token);
        *abortCurrent = [sent] { sent.cancel(); };
        sent.then(this, [=, this](const HttpResponse& response) {
          *abortCurrent = nullptr;
          // A refresh request answered with 401 must not start another refresh, and the retried
          // flag stops a second round.
          if (response.status == 401 && !retried && !request.path.contains(QLatin1String("/auth/refresh"))) {
            m_session->refreshSession(true).then(this, [=, this](const Session::OptionalSignIn& result) {
              if (out.isFinished())
                return;
              if (result) {
                attempt(request, true, out, abortCurrent);
                return;
              }
              // The caller hears nothing: the client layer is about to restart.
              out.drop();
              m_session->expireSession();
            });
            return;
          }
          if (response.isSuccess()) {
            out.resolve(response.json());
            return;
          }
          if (!response.hasAnswer()) {
            qInfo().noquote() << "[api]" << request.method << request.path << "got no answer";
            out.reject(ApiError::noAnswer(response.transportError));
            return;
          }
          const bool banned = isPlatformBan(response);
          out.reject(ApiError::fromResponse(response.status, response.body));
          // Comes after the rejection, so the caller has its error before the session ends.
          if (banned)
            m_session->endBannedSession();
        });
      });
}

} // namespace murmela
