#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace murmela::minisign {

// Key and signature files in the minisign text format. Signatures are the pre-hashed kind ("ED"):
// Ed25519 over BLAKE2b-512 of the file, plus a global signature over the signature and the trusted
// comment.
struct SecretKey {
  QByteArray keyId;  // 8 bytes
  QByteArray secret; // 64 bytes (libsodium's Ed25519 secret key)
};
struct PublicKey {
  QByteArray keyId; // 8 bytes
  QByteArray key;   // 32 bytes
};
struct KeyFiles {
  QByteArray secretKeyFile;
  QByteArray publicKeyFile;
};

bool initialize();
// A new pair; the secret key file is unencrypted (keep it private).
KeyFiles generateKeyPair();
// Reads a secret key file, decrypting it with `password` when it is encrypted. Empty with `error` set on
// failure (wrong password, damaged file).
std::optional<SecretKey> readSecretKey(const QByteArray& file, const QByteArray& password, QString* error);
std::optional<PublicKey> readPublicKey(const QByteArray& fileOrLine);
// The signature file text for `data`.
QByteArray sign(const QByteArray& data, const SecretKey& key, const QString& trustedComment);
bool verify(const QByteArray& data, const QByteArray& signatureFile, const PublicKey& key);
QString keyIdHex(const QByteArray& keyId);

} // namespace murmela::minisign
