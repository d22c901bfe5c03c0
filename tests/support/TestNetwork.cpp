/*
 * Adds failing and holding to the recorded requests, by rewriting the address or wrapping the
 * reply.
 */
#include "TestNetwork.h"

#include "HeldReply.h"

#include <utility>

namespace murmela::testing {

void TestNetwork::release() {
  // Emptied before the loop, so a request sent from a finished handler joins the new list, not the
  // one being walked.
  const auto held = std::exchange(m_held, {});
  for (const auto& reply : held) {
    if (reply)
      reply->release();
  }
}

QNetworkReply* TestNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) {
  QNetworkRequest sent = request;
  if (failing && request.url().path() == failingPath) {
    QUrl closed = request.url();
    closed.setHost(QStringLiteral("127.0.0.1"));
    closed.setPort(9);
    sent.setUrl(closed);
  }
  QNetworkReply* reply = RecordingNetwork::createRequest(op, sent, data);
  // Counts the real reply, so a held answer counts before its release.
  connect(reply, &QNetworkReply::finished, this, [this] { ++finished; });
  if (!m_holding)
    return reply;
  auto* held = new HeldReply(reply, this);
  m_held.append(held);
  return held;
}

} // namespace murmela::testing
