#pragma once

// The demo service with an empty text channel "composer" in the lounge, ada's client layer (the one
// under test) and bruno's (the other client), both signed in with their hubs connected.
#include "ServiceProcess.h"
#include "core/api/MessageApi.h"
#include "core/api/ServerApi.h"
#include "core/settings/SettingsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/MessageStore.h"
#include "core/state/RecordModels.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "support/RealtimeClient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace murmela::testing {

class ComposerFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString serverId READ serverId CONSTANT)
  Q_PROPERTY(QString channelId READ channelId CONSTANT)
  Q_PROPERTY(QString otherChannelId READ otherChannelId CONSTANT)
  Q_PROPERTY(QString brunoId READ brunoId CONSTANT)
public:
  explicit ComposerFixture(QObject* parent = nullptr) : QObject(parent) {}

  bool start() {
    if (!m_service.start())
      return false;
    m_ids = DemoIds::read(m_service.baseUrl());
    ServiceClient api(m_service.baseUrl());
    const Reply created = api.post("/api/servers/" + m_ids.lounge + "/channels",
                                   QJsonObject{{"name", "composer"}, {"type", "text"}}, token("ada"));
    m_channelId = created.object().value("id").toString();
    m_ada = signIn("ada");
    m_bruno = signIn("bruno");
    if (m_channelId.isEmpty() || !m_ada || !m_bruno)
      return false;
    m_ada->context->settings()->setLocalePreference("en");
    // Bruno listens in the channel as an open view would.
    return awaitHub(m_bruno->hub()->joinChannel(m_channelId)).ok;
  }

  ClientContext* context() const { return m_ada ? m_ada->context.get() : nullptr; }
  QString serverId() const { return m_ids.lounge; }
  QString channelId() const { return m_channelId; }
  QString otherChannelId() const { return m_ids.general; }
  QString brunoId() const { return m_ids.userIds.value("bruno"); }

  // A file of `size` random bytes; returns its URL.
  Q_INVOKABLE QString makeFile(const QString& name, int size) {
    QFile file(m_files.filePath(name));
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
      byte = char(QRandomGenerator::global()->bounded(256));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
      return {};
    return QUrl::fromLocalFile(file.fileName()).toString();
  }
  // The file grows after it was attached.
  Q_INVOKABLE bool growFile(const QString& url, int extra) {
    QFile file(QUrl(url).toLocalFile());
    return file.open(QIODevice::Append) && file.write(QByteArray(extra, 'x')) == extra;
  }

  Q_INVOKABLE bool hasMicrophone() const { return !QMediaDevices::audioInputs().isEmpty(); }

  // The channel's messages as ada's and bruno's stores hold them.
  Q_INVOKABLE QVariantList adaMessages() const { return messagesOf(m_ada.get()); }
  Q_INVOKABLE QVariantList brunoMessages() const { return messagesOf(m_bruno.get()); }
  Q_INVOKABLE QVariantList brunoTyping() const {
    return m_bruno->context->hubStatus()->typingFor(m_channelId);
  }
  Q_INVOKABLE QStringList toasts() const {
    QStringList out;
    ToastStore* toasts = m_ada->context->toasts();
    for (int row = 0; row < toasts->rowCount(); ++row)
      out << toasts->data(toasts->index(row), ToastStore::MessageRole).toString();
    return out;
  }

  // Downloads the attachment through its access URL, as ada, and compares it with the file.
  Q_INVOKABLE bool attachmentMatches(const QString& messageId, const QString& attachmentId,
                                     const QString& fileUrl) {
    auto url = m_ada->context->messageApi()->getAttachmentAccessUrl(m_channelId, messageId, attachmentId);
    if (!await(url) || !url.value())
      return false;
    ServiceClient api(m_service.baseUrl());
    const Reply download = api.getUrl(QUrl(*url.value()));
    QFile file(QUrl(fileUrl).toLocalFile());
    return download.status == 200 && file.open(QIODevice::ReadOnly) && download.body == file.readAll();
  }

  // The service's copy of the message, read as bruno.
  Q_INVOKABLE QVariantMap serviceMessage(const QString& messageId) {
    ServiceClient api(m_service.baseUrl());
    for (const QJsonValue& m : api.get("/api/channels/" + m_channelId + "/messages", token("bruno"))
                                   .object()
                                   .value("messages")
                                   .toArray()) {
      if (m.toObject().value("id").toString() == messageId)
        return m.toObject().toVariantMap();
    }
    return {};
  }

private:
  std::unique_ptr<RealtimeClient> signIn(const QString& user) {
    auto client = std::make_unique<RealtimeClient>(m_service.baseUrl());
    if (!client->signIn(user))
      return nullptr;
    ClientContext* ctx = client->context.get();
    if (!awaitHub(ctx->realtime()->startSignalR()).ok)
      return nullptr;
    auto list = ctx->serverApi()->getAll();
    if (!await(list) || !list.value())
      return nullptr;
    ctx->servers()->setServers(*list.value());
    auto loaded = ctx->serverStructure()->refreshServerStructure(m_ids.lounge);
    if (!await(loaded))
      return nullptr;
    ctx->servers()->setActiveServer(m_ids.lounge);
    if (!awaitHub(ctx->realtime()->joinServer(m_ids.lounge)).ok)
      return nullptr;
    return client;
  }

  QVariantList messagesOf(RealtimeClient* client) const {
    QVariantList out;
    for (const Message& message : client->context->messages()->messages(m_channelId))
      out.append(toVariantMap(message));
    return out;
  }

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
  QTemporaryDir m_files;
  std::unique_ptr<RealtimeClient> m_ada;
  std::unique_ptr<RealtimeClient> m_bruno;
};

} // namespace murmela::testing
