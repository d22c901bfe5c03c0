#pragma once

// The demo service with a channel of seeded history, and ada's client layer signed in, its hub connected
// and the lounge's structure loaded: what the timeline's QML test and benchmark stand on.
#include "ServiceProcess.h"
#include "core/api/ServerApi.h"
#include "core/settings/SettingsStore.h"
#include "core/state/MessageStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "support/RealtimeClient.h"

#include <QBuffer>
#include <QImage>
#include <QObject>

namespace murmela::testing {

class TimelineFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString serverId READ serverId CONSTANT)
  Q_PROPERTY(QString channelId READ channelId CONSTANT)
  Q_PROPERTY(QString randomChannelId READ randomChannelId CONSTANT)
public:
  explicit TimelineFixture(QObject* parent = nullptr) : QObject(parent) {}

  // Starts the service and fills a new channel "history" with `count` messages, oldest first, one a
  // minute, in runs of three by ada and bruno; ada has read all of them.
  bool start(int count) {
    if (!m_service.start())
      return false;
    m_ids = DemoIds::read(m_service.baseUrl());
    ServiceClient api(m_service.baseUrl());
    const Reply created = api.post("/api/servers/" + m_ids.lounge + "/channels",
                                   QJsonObject{{"name", "history"}, {"type", "text"}}, token("ada"));
    m_channelId = created.object().value("id").toString();
    if (m_channelId.isEmpty())
      return false;
    m_service.sql(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO messages (id, channel_id, author_id, content, created_at) "
            "SELECT printf('00000000-0000-4000-8000-%012d', i), ?, "
            "CASE WHEN (i / 3) % 2 = 0 THEN ? ELSE ? END, "
            "CASE WHEN i % 7 = 0 THEN 'Message ' || i || ': a longer line that wraps once the "
            "window is narrow enough, so rows do not all share one height.' ELSE 'Message ' || i END, "
            "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (? - i + 60) || ' minutes') FROM n"),
        {count, m_channelId, m_ids.userIds.value("ada"), m_ids.userIds.value("bruno"), count});
    m_service.sql(
        QStringLiteral("INSERT OR REPLACE INTO read_states (user_id, channel_id, last_read_message_id, "
                       "last_read_at) VALUES (?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"),
        {m_ids.userIds.value("ada"), m_channelId, seededId(count)});
    return true;
  }

  // Ada's client layer, ready to show the channel.
  bool signInAda() {
    m_ada = std::make_unique<RealtimeClient>(m_service.baseUrl());
    if (!m_ada->signIn("ada"))
      return false;
    ClientContext* ctx = m_ada->context.get();
    ctx->settings()->setLocalePreference("en");
    if (!awaitHub(ctx->realtime()->startSignalR()).ok)
      return false;
    auto list = ctx->serverApi()->getAll();
    if (!await(list) || !list.value())
      return false;
    ctx->servers()->setServers(*list.value());
    auto loaded = ctx->serverStructure()->refreshServerStructure(m_ids.lounge);
    if (!await(loaded))
      return false;
    ctx->servers()->setActiveServer(m_ids.lounge);
    ctx->realtime()->joinServer(m_ids.lounge);
    return true;
  }

  ClientContext* context() const { return m_ada ? m_ada->context.get() : nullptr; }
  QString serverId() const { return m_ids.lounge; }
  QString channelId() const { return m_channelId; }
  // The demo's #random, where chen posted a picture.
  QString randomChannelId() const { return m_ids.random; }
  // The id of the n-th seeded message (1 is the oldest).
  Q_INVOKABLE QString seededId(int n) const {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
  }
  // Bruno writes into the channel through the service.
  Q_INVOKABLE bool postAsBruno(const QString& content) {
    ServiceClient api(m_service.baseUrl());
    return api.post("/api/channels/" + m_channelId + "/messages", QJsonObject{{"content", content}},
                    token("bruno"))
                   .status /
               100 ==
           2;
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
    const QString bruno = token("bruno");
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
      m_bruno = std::make_unique<RealtimeClient>(m_service.baseUrl());
      if (!m_bruno->signIn("bruno") || !awaitHub(m_bruno->hub()->startSignalR()).ok ||
          !awaitHub(m_bruno->hub()->joinChannel(m_channelId)).ok)
        return false;
    }
    m_bruno->hub()->sendTyping(m_channelId);
    return true;
  }
  // A search result or notification asking to show that message.
  Q_INVOKABLE void queueJump(const QString& messageId) {
    context()->messages()->queueJumpTarget(
        {m_ids.lounge, m_channelId, messageId, QStringLiteral("notification")});
  }
  Q_INVOKABLE QString lastToast() const {
    const auto& toasts = context()->toasts()->toasts();
    return toasts.isEmpty() ? QString() : toasts.last().message;
  }
  Q_INVOKABLE int unreadCount() const { return context()->readStates()->unreadCount(m_channelId); }

private:
  QString token(const QString& user) const {
    ServiceClient api(m_service.baseUrl());
    return api.post("/api/auth/login", QJsonObject{{"identifier", user}, {"password", demoPassword}})
        .object()
        .value("accessToken")
        .toString();
  }

  ServiceProcess m_service{{"--seed", "demo"}};
  DemoIds m_ids;
  QString m_channelId;
  std::unique_ptr<RealtimeClient> m_ada;
  std::unique_ptr<RealtimeClient> m_bruno;
};

} // namespace murmela::testing
