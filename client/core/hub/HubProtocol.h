#pragma once

#include "HubFraming.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace murmela::hub::protocol {

// The messages the client sends; the framing, the message types and ping() are shared with the service.
QByteArray handshakeRequest();
QByteArray invocation(const QString& target, const QJsonArray& arguments, const QString& invocationId = {});
QByteArray close(const QString& error = {});

} // namespace murmela::hub::protocol
