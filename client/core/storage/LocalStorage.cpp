/*
 * Holds a string map in memory and mirrors it to one JSON file. Construction fills the map from
 * the file, reads are answered from memory, and a change updates the map, writes the whole file
 * and then emits the signal. Content that cannot be parsed is renamed out of the way; if that
 * fails too, persist() does nothing from then on. A failed write leaves the map as it is, so the
 * next change tries to write all of it again.
 */
#include "LocalStorage.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace murmela {

LocalStorage::LocalStorage(const QString& filePath, QObject* parent) : QObject(parent), m_filePath(filePath) {
  load();
}

QString LocalStorage::defaultFilePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("local-storage.json"));
}

std::optional<QString> LocalStorage::item(const QString& key) const {
  const auto it = m_items.constFind(key);
  if (it == m_items.constEnd())
    return std::nullopt;
  return *it;
}

void LocalStorage::setItem(const QString& key, const QString& value) {
  const auto it = m_items.constFind(key);
  // An equal value returns before the write, so a handler of itemChanged that sets the same value
  // again does not loop.
  if (it != m_items.constEnd() && *it == value)
    return;
  m_items.insert(key, value);
  persist();
  Q_EMIT itemChanged(key);
}

void LocalStorage::removeItem(const QString& key) {
  if (!m_items.remove(key))
    return;
  persist();
  Q_EMIT itemChanged(key);
}

void LocalStorage::load() {
  QFile file(m_filePath);
  if (!file.exists())
    return;
  if (!file.open(QIODevice::ReadOnly)) {
    setAside(file.errorString());
    return;
  }
  const QByteArray data = file.readAll();
  // Closed before parsing, because setAside() may rename the file and an open handle can block
  // that on Windows. Blank content counts as no data and is not set aside.
  file.close();
  if (data.trimmed().isEmpty())
    return;

  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  // An array such as ["user"] parses without an error, so the object check stands apart and brings
  // its own reason.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    setAside(error.error != QJsonParseError::NoError ? error.errorString()
                                                     : QStringLiteral("not a JSON object"));
    return;
  }
  const QJsonObject object = doc.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Values are strings; anything else was not written by us, but is kept rather than dropped.
    const QJsonValue value = it.value();
    // The conversion touches memory only: a number 3 reads as "3" at once, but the file keeps the
    // number until the next change writes every value as a string.
    if (value.isString())
      m_items.insert(it.key(), value.toString());
    else if (value.isObject())
      m_items.insert(it.key(),
                     QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    else if (value.isArray())
      m_items.insert(it.key(),
                     QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    else if (value.isDouble())
      m_items.insert(it.key(), QString::number(value.toDouble()));
    else if (value.isBool())
      m_items.insert(it.key(), value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
  }
}

bool LocalStorage::setAside(const QString& reason) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = m_filePath + QStringLiteral(".unreadable-") + stamp;
  // The stamp is only exact to the second and QFile::rename does not overwrite, so a taken name
  // gets -1, then -2, until one is free.
  for (int n = 1; QFileInfo::exists(target); ++n)
    target = m_filePath + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
  if (QFile::rename(m_filePath, target)) {
    qWarning().noquote() << QStringLiteral(
                                "[storage] could not read %1 (%2); set aside as %3, starting empty")
                                .arg(m_filePath, reason, target);
    return true;
  }
  // Nothing sets this back to true, so it holds for the life of the object.
  m_persistent = false;
  qWarning().noquote() << QStringLiteral(
                              "[storage] could not read %1 (%2) nor set it aside; keeping values in "
                              "memory only")
                              .arg(m_filePath, reason);
  return false;
}

void LocalStorage::persist() {
  if (!m_persistent)
    return;
  QJsonObject object;
  for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
    object.insert(it.key(), it.value());

  QString failure;
  // The result is not checked here, since a missing directory makes the open below fail and is
  // reported there.
  QDir().mkpath(QFileInfo(m_filePath).absolutePath());
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // write leaves the previous file whole.
  QSaveFile file(m_filePath);
  if (!file.open(QIODevice::WriteOnly))
    failure = file.errorString();
  else if (file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
    failure = file.errorString();

  if (failure.isEmpty()) {
    // A success rearms the warning, so a later series of failures is logged once again.
    m_writeFailureLogged = false;
    return;
  }
  // The value stays in memory; repeating the warning on every change would only flood the log.
  if (!m_writeFailureLogged) {
    m_writeFailureLogged = true;
    qWarning().noquote() << QStringLiteral(
                                "[storage] could not write %1 (%2); changes are kept in memory only")
                                .arg(m_filePath, failure);
  }
}

} // namespace murmela
