#pragma once

// The demo service with an empty text channel "composer" in the lounge (made by ada, the owner), the
// client layer under test (ada's unless told) and a listening client (bruno's unless told), both signed in
// with their hubs connected.
#include "ChannelFixture.h"
#include "composer/ChannelComposerViewModel.h"
#include "composer/OpusEncoder.h"
#include "composer/WebmWriter.h"
#include "core/api/MessageApi.h"
#include "core/state/HubStatusStore.h"
#include "core/state/MessageStore.h"
#include "core/state/RecordModels.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"

#include <QAudioDevice>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMediaDevices>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace murmela::testing {

class ComposerFixture : public ChannelFixture {
  Q_OBJECT
  Q_PROPERTY(QString otherChannelId READ otherChannelId CONSTANT)
  Q_PROPERTY(QString listenerId READ listenerId CONSTANT)
public:
  explicit ComposerFixture(QString user = QStringLiteral("ada"), QString listener = QStringLiteral("bruno"),
                           QObject* parent = nullptr) :
      ChannelFixture(parent),
      m_userName(std::move(user)), m_listenerName(std::move(listener)) {}

  bool start() {
    if (!startWithChannel(QStringLiteral("composer")))
      return false;
    m_user = signIn(m_userName);
    m_listener = signIn(m_listenerName);
    if (!m_user || !m_listener)
      return false;
    // The listener is in the channel as an open view would be.
    return awaitHub(m_listener->hub()->joinChannel(m_channelId)).ok;
  }

  ClientContext* context() const { return m_user ? m_user->context() : nullptr; }
  QString otherChannelId() const { return ids().general; }
  QString listenerId() const { return idOf(m_listener.get()); }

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

  // What a file manager or a picture viewer leaves on the clipboard: file URLs, a picture, and text.
  Q_INVOKABLE void setClipboard(const QStringList& fileUrls, bool picture, const QString& text) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& url : fileUrls)
      urls.append(QUrl(url));
    if (!urls.isEmpty())
      mime->setUrls(urls);
    if (picture) {
      QImage image(16, 8, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      mime->setImageData(image);
    }
    if (!text.isEmpty())
      mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
  }

  // A voice message handed to the composer as the recorder hands it: `ms` of a tone in WebM, or, when
  // `broken`, bytes that only claim to be one.
  Q_INVOKABLE bool attachVoice(QObject* composerModel, int ms, bool broken) {
    auto* model = qobject_cast<ChannelComposerViewModel*>(composerModel);
    auto encoder = composer::OpusEncoder::create();
    if (!model || !encoder)
      return false;
    QByteArray bytes = "\x1a\x45\xdf\xa3 this is not a recording";
    if (!broken) {
      QList<QByteArray> packets;
      std::vector<qint16> frame(composer::OpusEncoder::frameSamples);
      for (int at = 0, n = 0; at < ms; at += 20) {
        for (qint16& sample : frame)
          sample = qint16(8000 * std::sin(2 * M_PI * 440 * n++ / composer::OpusEncoder::sampleRate));
        packets.append(encoder->encode(frame.data()));
      }
      bytes = composer::writeOpusWebm(packets, encoder->preSkip());
    }
    model->addFileData(QStringLiteral("voice-%1.webm").arg(QDateTime::currentMSecsSinceEpoch()),
                       QStringLiteral("audio/webm;codecs=opus"), bytes);
    return true;
  }
  Q_INVOKABLE bool hasAudioOutput() const { return !QMediaDevices::audioOutputs().isEmpty(); }

  Q_INVOKABLE bool hasMicrophone() const { return !QMediaDevices::audioInputs().isEmpty(); }

  // The channel's messages as the stores of the client under test and of the listener hold them.
  Q_INVOKABLE QVariantList ownMessages() const { return messagesOf(m_user.get()); }
  Q_INVOKABLE QVariantList listenerMessages() const { return messagesOf(m_listener.get()); }
  Q_INVOKABLE QVariantList listenerTyping() const {
    return m_listener->context()->hubStatus()->typingFor(m_channelId);
  }
  Q_INVOKABLE QStringList toasts() const {
    QStringList out;
    ToastStore* toasts = m_user->context()->toasts();
    for (int row = 0; row < toasts->rowCount(); ++row)
      out << toasts->data(toasts->index(row), ToastStore::MessageRole).toString();
    return out;
  }

  // Downloads the attachment through its access URL, as the user, and compares it with the file.
  Q_INVOKABLE bool attachmentMatches(const QString& messageId, const QString& attachmentId,
                                     const QString& fileUrl) {
    auto url = m_user->context()->messageApi()->getAttachmentAccessUrl(m_channelId, messageId, attachmentId);
    if (!await(url) || !url.value())
      return false;
    ServiceClient api(m_service.baseUrl());
    const Reply download = api.getUrl(QUrl(*url.value()));
    QFile file(QUrl(fileUrl).toLocalFile());
    return download.status == 200 && file.open(QIODevice::ReadOnly) && download.body == file.readAll();
  }

  // The service's copy of the message, read as the listener.
  Q_INVOKABLE QVariantMap serviceMessage(const QString& messageId) {
    ServiceClient api(m_service.baseUrl());
    for (const QJsonValue& m :
         api.get("/api/channels/" + m_channelId + "/messages", m_service.token(m_listenerName))
             .object()
             .value("messages")
             .toArray()) {
      if (m.toObject().value("id").toString() == messageId)
        return m.toObject().toVariantMap();
    }
    return {};
  }

  // What the owner (ada) does to the channel and to the user, through the service.
  Q_INVOKABLE bool setSlowmode(int seconds) {
    return ServiceClient(m_service.baseUrl())
               .request("PATCH", "/api/servers/" + ids().lounge + "/channels/" + m_channelId,
                        QJsonObject{{"slowmodeSeconds", seconds}}, m_service.token("ada"))
               .status == 200;
  }
  Q_INVOKABLE bool setTextMuted(bool muted) {
    return ServiceClient(m_service.baseUrl())
               .request("PUT", memberPath() + "/text-mute", QJsonObject{{"isTextMuted", muted}},
                        m_service.token("ada"))
               .status == 204;
  }
  Q_INVOKABLE bool timeOutFor(int ms) {
    const QString until = QDateTime::currentDateTimeUtc().addMSecs(ms).toString(Qt::ISODateWithMs);
    return ServiceClient(m_service.baseUrl())
               .request("PUT", memberPath() + "/timeout", QJsonObject{{"untilUtc", until}},
                        m_service.token("ada"))
               .status == 204;
  }
  // The slow mode of the channel as the client under test knows it.
  Q_INVOKABLE int knownSlowmode() const {
    for (const Channel& channel : context()->servers()->channels(ids().lounge)) {
      if (channel.id == m_channelId)
        return channel.slowmodeSeconds;
    }
    return -1;
  }
  // The user writes from elsewhere (another device); returns the HTTP status.
  Q_INVOKABLE int postElsewhere(const QString& content) {
    return ServiceClient(m_service.baseUrl())
        .post("/api/channels/" + m_channelId + "/messages", QJsonObject{{"content", content}},
              m_service.token(m_userName))
        .status;
  }

private:
  QString memberPath() const { return "/api/servers/" + ids().lounge + "/members/" + idOf(m_user.get()); }
  static QString idOf(TestClient* client) { return client->userId(); }

  std::unique_ptr<TestClient> signIn(const QString& user) {
    auto client = m_service.connect(user);
    if (!client || !client->openServer(ids().lounge))
      return nullptr;
    return client;
  }

  QVariantList messagesOf(TestClient* client) const {
    QVariantList out;
    for (const Message& message : client->context()->messages()->messages(m_channelId))
      out.append(toVariantMap(message));
    return out;
  }

  QTemporaryDir m_files;
  QString m_userName;
  QString m_listenerName;
  std::unique_ptr<TestClient> m_user;
  std::unique_ptr<TestClient> m_listener;
};

} // namespace murmela::testing
