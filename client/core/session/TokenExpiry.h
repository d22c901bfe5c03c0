#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace murmela {

// The `exp` claim (seconds since the epoch) of a JSON Web Token; nothing else of a token is ever read.
// Null when the token has no readable second part or `exp` is not a number.
std::optional<qint64> readTokenExpiry(const QString& token);

// True when the token's `exp` lies at most `seconds` ahead of now. A token without a readable `exp`
// never counts as expiring: the service's 401 is what retires it.
bool tokenExpiresWithin(const QString& token, qint64 seconds = 60,
                        qint64 nowSeconds = QDateTime::currentSecsSinceEpoch());

} // namespace murmela
