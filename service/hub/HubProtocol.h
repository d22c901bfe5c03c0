#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace murmela::service::hubprotocol {

constexpr char recordSeparator = '\x1e';

enum MessageType {
  Invocation = 1,
  StreamItem = 2,
  Completion = 3,
  StreamInvocation = 4,
  CancelInvocation = 5,
  Ping = 6,
  Close = 7,
};

// Splits complete records off the front of `buffer`; an incomplete tail stays in it.
QList<QByteArray> takeRecords(QByteArray& buffer);
QByteArray frame(const QJsonObject& message);
QByteArray invocation(const QString& target, const QJsonArray& arguments);
QByteArray completion(const QString& invocationId, const QJsonValue& result);
QByteArray completionError(const QString& invocationId, const QString& error);
QByteArray ping();
QByteArray close(const QString& error, bool allowReconnect);

} // namespace murmela::service::hubprotocol
