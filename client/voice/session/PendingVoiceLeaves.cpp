#include "PendingVoiceLeaves.h"

#include "core/storage/LocalStorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInformation>
#include <QPointer>

namespace murmela::voice {

PendingVoiceLeaves::PendingVoiceLeaves(LocalStorage* storage, Post post, QObject* parent) :
    QObject(parent), m_storage(storage), m_post(std::move(post)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(500);
  connect(&m_timer, &QTimer::timeout, this, &PendingVoiceLeaves::flush);
}

QList<PendingVoiceLeaves::Entry> PendingVoiceLeaves::entries() const {
  const std::optional<QString> raw = m_storage->item(kStorageKey);
  if (!raw)
    return {};
  const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
  QList<Entry> out;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    const QString scope = o.value(QLatin1String("scope")).toString();
    const QJsonValue roomId = o.value(QLatin1String("roomId"));
    if ((scope == QLatin1String("channel") || scope == QLatin1String("conversation")) && roomId.isString() &&
        !roomId.toString().isEmpty())
      out.append({scope, roomId.toString()});
  }
  return out;
}

void PendingVoiceLeaves::write(const QList<Entry>& entries) {
  if (entries.isEmpty()) {
    m_storage->removeItem(kStorageKey);
    return;
  }
  QJsonArray array;
  for (const Entry& e : entries)
    array.append(QJsonObject{{QStringLiteral("scope"), e.scope}, {QStringLiteral("roomId"), e.roomId}});
  m_storage->setItem(kStorageKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void PendingVoiceLeaves::enqueue(const Entry& entry) {
  QList<Entry> queue = entries();
  queue.removeAll(entry);
  queue.append(entry);
  write(queue);
  scheduleFlush();
}

void PendingVoiceLeaves::scheduleFlush() {
  if (m_online && !m_timer.isActive())
    m_timer.start();
}

void PendingVoiceLeaves::flush() {
  if (!m_online)
    return;
  if (m_flushing) {
    m_flushWanted = true;
    return;
  }
  m_flushing = true;
  sendNext();
}

void PendingVoiceLeaves::sendNext() {
  const QList<Entry> queue = entries();
  if (queue.isEmpty() || !m_online) {
    m_flushing = false;
    if (m_flushWanted) {
      m_flushWanted = false;
      scheduleFlush();
    }
    return;
  }
  const Entry first = queue.first();
  m_post(first, [self = QPointer<PendingVoiceLeaves>(this), first](bool delivered) {
    if (!self)
      return;
    if (!delivered) {
      self->m_flushing = false;
      if (self->m_flushWanted) {
        self->m_flushWanted = false;
        self->scheduleFlush();
      }
      return;
    }
    QList<Entry> rest = self->entries();
    rest.removeAll(first);
    self->write(rest);
    self->sendNext();
  });
}

void PendingVoiceLeaves::setOnline(bool online) {
  const bool cameOnline = online && !m_online;
  m_online = online;
  if (cameOnline)
    flush();
}

void PendingVoiceLeaves::watchNetwork() {
  if (!QNetworkInformation::instance())
    QNetworkInformation::loadDefaultBackend();
  QNetworkInformation* info = QNetworkInformation::instance();
  if (!info)
    return;
  const auto apply = [this](QNetworkInformation::Reachability r) {
    setOnline(r != QNetworkInformation::Reachability::Disconnected);
  };
  apply(info->reachability());
  connect(info, &QNetworkInformation::reachabilityChanged, this, apply);
}

} // namespace murmela::voice
