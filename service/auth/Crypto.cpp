/*
 * Wraps libsodium and Qt's base64 in functions that take and return Qt types. Random tokens are
 * random bytes passed through the URL-safe encoder, and password hashes come back as text that
 * verifyPassword() can check on its own.
 */
#include "Crypto.h"

#include <sodium.h>

namespace murmela::service::crypto {

// sodium_init() gives 0 the first time, 1 when already done and -1 on failure, so repeated calls
// succeed.
bool initialize() {
  return sodium_init() >= 0;
}

QByteArray randomBytes(int count) {
  QByteArray out(count, Qt::Uninitialized);
  randombytes_buf(out.data(), static_cast<size_t>(count));
  return out;
}

QByteArray base64Url(const QByteArray& data) {
  return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Decoding stops at the first invalid character and reports it through ok, which is written
// unconditionally and must not be null.
QByteArray fromBase64Url(const QByteArray& text, bool* ok) {
  const auto result =
      QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                               QByteArray::AbortOnBase64DecodingErrors);
  *ok = static_cast<bool>(result);
  return result.decoded;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message) {
  QByteArray out(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
  crypto_auth_hmacsha256_state state;
  // The multi-part calls accept a key of any length, whereas the one-shot function expects exactly
  // 32 bytes.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.constData()),
                              static_cast<size_t>(key.size()));
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.constData()),
                                static_cast<unsigned long long>(message.size()));
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

QString sha256Hex(const QByteArray& data) {
  QByteArray out(crypto_hash_sha256_BYTES, Qt::Uninitialized);
  crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                     reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<unsigned long long>(data.size()));
  return QString::fromLatin1(out.toHex());
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b) {
  // sodium_memcmp takes a single length, so sizes must match first; only the content comparison is
  // constant-time.
  return a.size() == b.size() &&
         sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QString randomToken(int bytes) {
  return QString::fromLatin1(base64Url(randomBytes(bytes)));
}

// The result embeds algorithm, salt and limits, so raising the limits later leaves older hashes
// verifiable. An empty result means hashing failed, for example for lack of memory.
QString hashPassword(const QString& password, quint64 opsLimit, quint64 memLimitBytes) {
  const QByteArray pw = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()), opsLimit,
                            static_cast<size_t>(memLimitBytes), crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return QString::fromLatin1(out);
}

bool verifyPassword(const QString& hash, const QString& password) {
  const QByteArray h = hash.toLatin1();
  const QByteArray pw = password.toUtf8();
  return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                  static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace murmela::service::crypto
