#pragma once

// The demo service with a channel of seeded history, and ada's client layer signed in, its hub connected
// and the lounge's structure loaded: what the timeline's QML test and benchmark stand on.
#include "ChannelFixture.h"
#include "core/state/MessageStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ToastStore.h"

#include <QBuffer>
#include <QImage>

namespace murmela::testing {

class TimelineFixture : public ChannelFixture {
  Q_OBJECT
  Q_PROPERTY(QString randomChannelId READ randomChannelId CONSTANT)
public:
  explicit TimelineFixture(QObject* parent = nullptr) : ChannelFixture(parent) {}

  // Starts the service and fills a new channel "history" with `count` messages, oldest first, one a
  // minute, in runs of three by ada and bruno; ada has read all of them.
  bool start(int count) {
    if (!startWithChannel(QStringLiteral("history")))
      return false;
    m_service.process().sql(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO messages (id, channel_id, author_id, content, created_at) "
            "SELECT printf('00000000-0000-4000-8000-%012d', i), ?, "
            "CASE WHEN (i / 3) % 2 = 0 THEN ? ELSE ? END, "
            "CASE WHEN i % 7 = 0 THEN 'Message ' || i || ': a longer line that wraps once the "
            "window is narrow enough, so rows do not all share one height.' ELSE 'Message ' || i END, "
            "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (? - i + 60) || ' minutes') FROM n"),
        {count, m_channelId, ids().userIds.value("ada"), ids().userIds.value("bruno"), count});
    m_service.process().sql(
        QStringLiteral("INSERT OR REPLACE INTO read_states (user_id, channel_id, last_read_message_id, "
                       "last_read_at) VALUES (?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"),
        {ids().userIds.value("ada"), m_channelId, seededId(count)});
    return true;
  }

  // Ada's client layer, ready to show the channel.
  bool signInAda() {
    m_ada = m_service.connect(QStringLiteral("ada"));
    return m_ada && m_ada->openServer(ids().lounge);
  }

  ClientContext* context() const { return m_ada ? m_ada->context() : nullptr; }
  // The demo's #random, where chen posted a picture.
  QString randomChannelId() const { return ids().random; }
  // The id of the n-th seeded message (1 is the oldest).
  Q_INVOKABLE QString seededId(int n) const {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
  }
  // Bruno writes into the channel through the service.
  Q_INVOKABLE bool postAsBruno(const QString& content) {
    return !m_service.post(m_channelId, QStringLiteral("bruno"), content).isEmpty();
  }
  // Bruno sends a picture (through the storage form) into the channel.
  Q_INVOKABLE bool postPictureAsBruno(const QString& channelId) {
    QImage picture(240, 160, QImage::Format_RGB32);
    picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ServiceClient api(m_service.baseUrl());
    const QString bruno = m_service.token(QStringLiteral("bruno"));
    const Reply session = api.post(
        "/api/channels/" + channelId + "/messages/attachments/upload-session",
        QJsonObject{{"fileName", "sky.png"}, {"contentType", "image/png"}, {"size", png.size()}}, bruno);
    if (session.status != 200 ||
        api.uploadForm(QUrl(session.object().value("uploadUrl").toString()),
                       session.object().value("fields").toObject(), "sky.png", png, "image/png")
                    .status /
                100 !=
            2)
      return false;
    const QJsonArray attachments{
        QJsonObject{{"objectKey", session.object().value("objectKey").toString()}, {"fileName", "sky.png"}}};
    return api.post("/api/channels/" + channelId + "/messages",
                    QJsonObject{{"content", "The view from here"}, {"attachments", attachments}}, bruno)
               .status == 201;
  }
  // Bruno's own client, signed in with the hub joined to the channel, for typing signals.
  Q_INVOKABLE bool typeAsBruno() {
    if (!m_bruno) {
      m_bruno = m_service.connect(QStringLiteral("bruno"));
      if (!m_bruno || !awaitHub(m_bruno->hub()->joinChannel(m_channelId)).ok)
        return false;
    }
    m_bruno->hub()->sendTyping(m_channelId);
    return true;
  }
  // A search result or notification asking to show that message.
  Q_INVOKABLE void queueJump(const QString& messageId) {
    context()->messages()->queueJumpTarget(
        {ids().lounge, m_channelId, messageId, QStringLiteral("notification")});
  }
  Q_INVOKABLE QString lastToast() const {
    const auto& toasts = context()->toasts()->toasts();
    return toasts.isEmpty() ? QString() : toasts.last().message;
  }
  Q_INVOKABLE int unreadCount() const { return context()->readStates()->unreadCount(m_channelId); }

private:
  std::unique_ptr<TestClient> m_ada;
  std::unique_ptr<TestClient> m_bruno;
};

} // namespace murmela::testing
