/*
 * Declares the random, encoding, MAC, hash and password helpers; initialize() belongs before the
 * rest, as libsodium requires.
 */
#pragma once

#include <QByteArray>
#include <QString>

namespace murmela::service::crypto {

bool initialize();
QByteArray randomBytes(int count);
QByteArray base64Url(const QByteArray& data);
// Check ok before using the result; the returned bytes alone do not show whether decoding
// succeeded.
QByteArray fromBase64Url(const QByteArray& text, bool* ok);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& message);
QString sha256Hex(const QByteArray& data);
bool equalConstantTime(const QByteArray& a, const QByteArray& b);
// A random token of `bytes` bytes, base64url without padding.
QString randomToken(int bytes = 32);

// Returns an empty string on failure, which must not be stored as a hash.
QString hashPassword(const QString& password, quint64 opsLimit, quint64 memLimitBytes);
bool verifyPassword(const QString& hash, const QString& password);

} // namespace murmela::service::crypto
