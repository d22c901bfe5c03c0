/*
 * Reads and writes keys and signatures as minisign text, with libsodium doing the cryptography.
 * generateKeyPair lays out the secret key blob that readSecretKey takes apart, and both use the
 * same checksum, so a change of layout has to be made on both sides. sign and verify likewise
 * share the digest and the order of the signed bytes. libsodium has to be initialised before the
 * other functions are used.
 */
#include "Minisign.h"

#include <QList>

#include <sodium.h>

namespace murmela::minisign {

namespace {

constexpr int kSaltBytes = 32;
// 8 + 64 + 32 = 104 bytes, the part of the file that a password encrypts.
constexpr int kKeyNumBytes = 8 + crypto_sign_SECRETKEYBYTES + 32; // key id, secret key, checksum

// Unkeyed hash; libsodium allows 16 to 64 bytes of output, and 32 and 64 are used here.
QByteArray blake2b(const QByteArray& data, int bytes) {
  QByteArray out(bytes, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(bytes),
                     reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), nullptr,
                     0);
  return out;
}

// Needs 8 bytes from `at` on. It starts at the highest byte and shifts left, so 00 80 followed by
// zeros gives 0x8000; quint8 keeps bytes above 0x7f from being sign-extended.
quint64 readLe64(const QByteArray& b, int at) {
  quint64 v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | quint8(b.at(at + i));
  return v;
}

QByteArray le64(quint64 v) {
  QByteArray out(8, '\0');
  for (int i = 0; i < 8; ++i)
    out[i] = char((v >> (8 * i)) & 0xff);
  return out;
}

// The base64 line that follows the "untrusted comment:" line (or the only line).
QByteArray payloadLine(const QByteArray& file, int index = 0) {
  // Counts only the lines that are neither blank nor comments: in a signature file index 0 is the
  // signature and index 1 the global signature.
  int seen = 0;
  for (const QByteArray& raw : file.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith("untrusted comment:") || line.startsWith("trusted comment:"))
      continue;
    if (seen++ == index)
      return line;
  }
  // Decodes to an empty blob, which the callers' size checks turn down.
  return {};
}

// Covers neither the salt nor the derivation fields, so encrypting a key leaves its checksum
// valid.
QByteArray checksum(const QByteArray& keyId, const QByteArray& secret) {
  return blake2b(QByteArray("Ed") + keyId + secret, 32);
}

} // namespace

bool initialize() {
  return sodium_init() >= 0;
}

// The id is shown as a little-endian number, so its bytes appear in reverse: 01 followed by seven
// zero bytes gives 0000000000000001.
QString keyIdHex(const QByteArray& keyId) {
  return QStringLiteral("%1").arg(readLe64(keyId, 0), 16, 16, QLatin1Char('0')).toUpper();
}

KeyFiles generateKeyPair() {
  QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0');
  QByteArray sk(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                      reinterpret_cast<unsigned char*>(sk.data()));
  QByteArray keyId(8, '\0');
  randombytes_buf(keyId.data(), 8);
  // Two zero bytes after "Ed" mark the key as unencrypted; salt and limits are then unused and
  // stay zero, but they keep their place so that the offsets hold.
  const QByteArray secretBlob = QByteArray("Ed") + QByteArray(2, '\0') + QByteArray("B2") +
                                QByteArray(kSaltBytes, '\0') + le64(0) + le64(0) + keyId + sk +
                                checksum(keyId, sk);
  // secretBlob already has its copy, so the working buffer can be wiped.
  sodium_memzero(sk.data(), size_t(sk.size()));
  const QString id = keyIdHex(keyId);
  return {"untrusted comment: minisign secret key " + id.toLatin1() + "\n" + secretBlob.toBase64() + "\n",
          "untrusted comment: minisign public key " + id.toLatin1() + "\n" +
              (QByteArray("Ed") + keyId + pk).toBase64() + "\n"};
}

std::optional<SecretKey> readSecretKey(const QByteArray& file, const QByteArray& password, QString* error) {
  const QByteArray blob = QByteArray::fromBase64(payloadLine(file));
  // 6 + 32 + 16 + 104 = 158 bytes. Checking the size first keeps all the fixed offsets below
  // within the blob.
  if (blob.size() != 6 + kSaltBytes + 16 + kKeyNumBytes || !blob.startsWith("Ed") || blob.mid(4, 2) != "B2") {
    *error = QStringLiteral("not a minisign secret key");
    return std::nullopt;
  }
  const QByteArray kdf = blob.mid(2, 2);
  QByteArray keyNum = blob.mid(6 + kSaltBytes + 16);
  if (kdf == "Sc") {
    if (password.isEmpty()) {
      *error = QStringLiteral("the secret key is encrypted; give --password-file");
      return std::nullopt;
    }
    QByteArray stream(kKeyNumBytes, '\0');
    const QByteArray salt = blob.mid(6, kSaltBytes);
    // The limits come from the file, since the same password yields the same stream only with the
    // salt and limits used for encrypting.
    const quint64 ops = readLe64(blob, 6 + kSaltBytes);
    const quint64 mem = readLe64(blob, 6 + kSaltBytes + 8);
    if (crypto_pwhash_scryptsalsa208sha256(
            reinterpret_cast<unsigned char*>(stream.data()), size_t(stream.size()), password.constData(),
            size_t(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()), ops,
            size_t(mem)) != 0) {
      *error = QStringLiteral("cannot derive the key (out of memory?)");
      return std::nullopt;
    }
    // XOR is its own inverse, so the stream that encrypted the bytes also restores them.
    for (int i = 0; i < kKeyNumBytes; ++i)
      keyNum[i] = char(keyNum.at(i) ^ stream.at(i));
    sodium_memzero(stream.data(), size_t(stream.size()));
  } else if (kdf != QByteArray(2, '\0')) {
    *error = QStringLiteral("unknown key derivation");
    return std::nullopt;
  }
  SecretKey key{keyNum.left(8), keyNum.mid(8, crypto_sign_SECRETKEYBYTES)};
  // scrypt derives a stream from any password, so only this comparison reveals a wrong one. An
  // unencrypted key goes through it too.
  if (checksum(key.keyId, key.secret) != keyNum.right(32)) {
    *error = QStringLiteral("wrong password or damaged secret key");
    return std::nullopt;
  }
  return key;
}

std::optional<PublicKey> readPublicKey(const QByteArray& fileOrLine) {
  const QByteArray blob = QByteArray::fromBase64(payloadLine(fileOrLine));
  // 2 + 8 + 32 = 42 bytes.
  if (blob.size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || !blob.startsWith("Ed"))
    return std::nullopt;
  return PublicKey{blob.mid(2, 8), blob.mid(10)};
}

// The key signs twice: the 64-byte digest of the data, then that signature joined with the
// comment, so the comment can't be changed on its own. The comment has to be a single line,
// because verify looks for the global signature on the line right after it.
QByteArray sign(const QByteArray& data, const SecretKey& key, const QString& trustedComment) {
  const QByteArray digest = blake2b(data, crypto_generichash_BYTES_MAX);
  QByteArray signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(digest.constData()), size_t(digest.size()),
                       reinterpret_cast<const unsigned char*>(key.secret.constData()));
  const QByteArray comment = trustedComment.toUtf8();
  QByteArray global(crypto_sign_BYTES, '\0');
  const QByteArray globalInput = signature + comment;
  crypto_sign_detached(reinterpret_cast<unsigned char*>(global.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(globalInput.constData()),
                       size_t(globalInput.size()),
                       reinterpret_cast<const unsigned char*>(key.secret.constData()));
  return "untrusted comment: signature from minisign secret key\n" +
         (QByteArray("ED") + key.keyId + signature).toBase64() + "\ntrusted comment: " + comment + "\n" +
         global.toBase64() + "\n";
}

bool verify(const QByteArray& data, const QByteArray& signatureFile, const PublicKey& key) {
  const QList<QByteArray> lines = signatureFile.split('\n');
  // Lines are taken by position: signature on the second, comment on the third, global signature
  // on the fourth.
  if (lines.size() < 4 || !lines.at(2).startsWith("trusted comment: "))
    return false;
  const QByteArray sigBlob = QByteArray::fromBase64(lines.at(1).trimmed());
  // Not trimmed, unlike the base64 lines: a trailing carriage return would count as part of the
  // comment and fail the global signature.
  const QByteArray comment = lines.at(2).mid(17);
  const QByteArray global = QByteArray::fromBase64(lines.at(3).trimmed());
  // A signature made by another key ends here by its id, before any cryptography.
  if (sigBlob.size() != 2 + 8 + crypto_sign_BYTES || global.size() != crypto_sign_BYTES ||
      sigBlob.mid(2, 8) != key.keyId)
    return false;
  const QByteArray signature = sigBlob.mid(10);
  QByteArray message = data;
  // "ED" signs the digest and "Ed" the data itself. sign writes only the first, but both are
  // accepted.
  if (sigBlob.startsWith("ED"))
    message = blake2b(data, crypto_generichash_BYTES_MAX);
  else if (!sigBlob.startsWith("Ed"))
    return false;
  const auto pk = reinterpret_cast<const unsigned char*>(key.key.constData());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                  reinterpret_cast<const unsigned char*>(message.constData()),
                                  size_t(message.size()), pk) != 0)
    return false;
  // The data's signature alone is not enough: the comment has to match under the same key.
  const QByteArray globalInput = signature + comment;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.constData()),
                                     reinterpret_cast<const unsigned char*>(globalInput.constData()),
                                     size_t(globalInput.size()), pk) == 0;
}

} // namespace murmela::minisign
