/*
 * Sends authorized requests and feeds successful answers into the friends and conversation stores.
 * Each reload remembers the generation it started in and compares it when the answer arrives, so
 * dropPending can invalidate everything under way without cancelling a request. Every outcome,
 * failure included, resolves the returned call with true or false, so a chained caller is not left
 * waiting.
 */
#include "QuietReloaders.h"

#include "ConversationStore.h"
#include "FriendsStore.h"
#include "core/api/RestRequest.h"
#include "core/api/SocialRecords.h"
#include "core/session/Session.h"

#include <QUrl>

namespace murmela {

namespace {

// Keeps a value inside one path segment: "a/b" becomes "a%2Fb" and adds no extra level to the
// path.
QString segment(const QString& value) {
  return QString::fromUtf8(QUrl::toPercentEncoding(value));
}

// The answer's JSON object when the request was answered with success, else nothing.
std::optional<QJsonObject> successObject(const Session::OptionalResponse& response) {
  // An absent response and an unsuccessful status are treated alike.
  if (!response || !response->isSuccess())
    return std::nullopt;
  const QJsonValue json = response->json();
  if (!json.isObject())
    return std::nullopt;
  return json.toObject();
}

} // namespace

QuietReloaders::QuietReloaders(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {}

ApiCall<bool> QuietReloaders::reloadFriendsOverview() {
  ApiCall<bool> out;
  // Taken before the request goes out. If it is 3 here and dropPending raises the member to 4, the
  // answer resolves false and the store is not touched.
  const quint64 generation = m_generation;
  m_parts.session->authorizedFetch(RestRequest::get(QStringLiteral("/friends")))
      .then(this, [this, out, generation](const Session::OptionalResponse& response) {
        const std::optional<QJsonObject> body = successObject(response);
        if (!body || generation != m_generation) {
          out.resolve(false);
          return;
        }
        m_parts.friends->applyOverview(FriendsOverview::fromJson(*body));
        out.resolve(true);
      });
  return out;
}

ApiCall<bool> QuietReloaders::reloadConversation(const QString& conversationId) {
  ApiCall<bool> out;
  const quint64 generation = m_generation;
  m_parts.session->authorizedFetch(RestRequest::get("/conversations/" + segment(conversationId)))
      .then(this, [this, out, generation](const Session::OptionalResponse& response) {
        const std::optional<QJsonObject> body = successObject(response);
        if (!body || generation != m_generation) {
          out.resolve(false);
          return;
        }
        m_parts.conversations->upsertConversationSummary(ConversationSummary::fromJson(*body));
        out.resolve(true);
      });
  return out;
}

// Has no generation check, because the answer is not written to a store.
ApiCall<bool> QuietReloaders::markNotificationsReadQuietly(const QJsonObject& body) {
  ApiCall<bool> out;
  m_parts.session
      ->authorizedFetch(RestRequest::withBody("POST", QStringLiteral("/notifications/read"), body),
                        markReadMinTokenValiditySeconds)
      .then(this, [out](const Session::OptionalResponse& response) {
        out.resolve(response && response->isSuccess());
      });
  return out;
}

} // namespace murmela
