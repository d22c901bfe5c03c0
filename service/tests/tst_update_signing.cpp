/*
 * Checks the signing tool from outside and the secret key format from inside. The first test runs
 * keygen, sign and verify as separate processes, recomputes both signatures with libsodium, and
 * then starts a service on the same updates directory and fetches what the tool wrote. The second
 * turns an unencrypted key into an encrypted one byte by byte and reads it back. Files in two
 * temporary directories, one for keys and one for updates, carry the state from step to step.
 */
#include "Minisign.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace murmela::testing;

namespace {

// Gives the tool's exit code, or -1 when it did not finish within 30 seconds or crashed, which
// differs from the 0, 1 and 2 the tests expect. Its output goes to the test's own.
int runTool(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(MURMELA_SIGN_TOOL), args);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A file that can't be opened reads as empty.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile flushes and closes when it goes out of scope, so the data is on hand for the tool process
// started next. A failed QVERIFY leaves only this helper, though the test is marked as failed.
void write(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QByteArray b64(const QByteArray& line) {
  return QByteArray::fromBase64(line.trimmed());
}

} // namespace

// The release signing tool and the service's download area.
class UpdateSigningTest : public QObject {
  Q_OBJECT
private slots:
  // sodium_init gives 0 at first, 1 when already initialised and -1 on failure.
  void initTestCase() { QVERIFY(sodium_init() >= 0); }

  void signsInMinisignFormatAndTheServiceServesIt() {
    QTemporaryDir keys, updates;
    const QString secret = keys.filePath("release.key"), pub = keys.filePath("release.pub");
    QCOMPARE(runTool({"keygen", "--secret-key", secret, "--public-key", pub}), 0);
    // The mask keeps only the read bits of group and others, and both must be unset.
    QCOMPARE(QFile(secret).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(runTool({"keygen", "--secret-key", secret, "--public-key", pub}), 2); // never overwrites a key

    const QString package = updates.filePath("murmela_0.2.0_amd64.AppImage");
    const QByteArray payload = QByteArray("release bytes ").repeated(1000);
    write(package, payload);
    QCOMPARE(runTool({"sign", "--secret-key", secret, "--package", package, "--version", "0.2.0",
                      "--platform", "linux-x86_64", "--url-base", "https://downloads.example.test/desktop/",
                      "--notes", "Fixes", "--pub-date", "2024-05-01T10:00:00Z"}),
             0);

    // Checked here with libsodium alone: "ED" + key id + Ed25519(BLAKE2b-512(file)), then the global
    // signature over signature + trusted comment.
    const QList<QByteArray> sigLines = read(package + ".sig").split('\n');
    QVERIFY(sigLines.at(0).startsWith("untrusted comment:"));
    // The blob is 2 bytes of algorithm, 8 of key id and 64 of signature. The public key blob has
    // the same first 10 bytes of header, hence the offset 10 for both.
    const QByteArray sigBlob = b64(sigLines.at(1));
    QCOMPARE(sigBlob.left(2), QByteArray("ED"));
    const QByteArray pubBlob = b64(read(pub).split('\n').at(1));
    QCOMPARE(pubBlob.left(2), QByteArray("Ed"));
    // Equal key ids tie the signature to this key pair.
    QCOMPARE(sigBlob.mid(2, 8), pubBlob.mid(2, 8));
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(payload.constData()),
                       size_t(payload.size()), nullptr, 0);
    const auto pk = reinterpret_cast<const unsigned char*>(pubBlob.constData() + 10);
    QCOMPARE(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sigBlob.constData() + 10),
                                         digest, sizeof digest, pk),
             0);
    QVERIFY(sigLines.at(2).startsWith("trusted comment: timestamp:"));
    const QByteArray global = b64(sigLines.at(3));
    // 17 is the length of "trusted comment: ", so only the text after it is signed, preceded by
    // the 64 signature bytes.
    const QByteArray globalInput = sigBlob.mid(10) + sigLines.at(2).mid(17);
    QCOMPARE(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.constData()),
                                         reinterpret_cast<const unsigned char*>(globalInput.constData()),
                                         size_t(globalInput.size()), pk),
             0);

    const QJsonObject manifest = QJsonDocument::fromJson(read(updates.filePath("latest.json"))).object();
    QCOMPARE(manifest.value("version").toString(), QString("0.2.0"));
    QCOMPARE(manifest.value("pub_date").toString(), QString("2024-05-01T10:00:00Z"));
    const QJsonObject linux = manifest.value("platforms").toObject().value("linux-x86_64").toObject();
    QCOMPARE(linux.value("url").toString(),
             QString("https://downloads.example.test/desktop/murmela_0.2.0_amd64.AppImage"));
    // The manifest holds base64 of the whole signature file, whose own lines are base64 again; one
    // decoding gives back the file.
    QCOMPARE(QByteArray::fromBase64(linux.value("signature").toString().toLatin1()), read(package + ".sig"));

    QCOMPARE(runTool({"verify", "--public-key", pub, "--package", package}), 0);
    // The signature file stays as it was, so verify must notice the longer package and answer 1.
    // The original bytes are put back afterwards because the download check compares against them.
    write(package, payload + "tampered");
    QCOMPARE(runTool({"verify", "--public-key", pub, "--package", package}), 1);
    write(package, payload);

    // A real file beside the updates directory, which the second escape path below leads to:
    // %2E%2E%2F decodes to "../".
    write(keys.filePath("outside.txt"), "secret");
    ServiceProcess service({"--updates-dir", updates.path()});
    QVERIFY2(service.start(), qPrintable(service.output()));
    ServiceClient api(service.baseUrl());
    const Reply latest = api.get("/downloads/desktop/latest.json", {});
    QCOMPARE(latest.status, 200);
    QCOMPARE(latest.object().value("version").toString(), QString("0.2.0"));
    QCOMPARE(api.get("/downloads/desktop/murmela_0.2.0_amd64.AppImage", {}).body, payload);
    QCOMPARE(api.get("/downloads/desktop/murmela_0.2.0_amd64.AppImage.sig", {}).body, read(package + ".sig"));
    for (const QString& escape :
         QStringList{"..%2Foutside.txt", "%2E%2E%2F" + QDir(keys.path()).dirName() + "%2Foutside.txt",
                     ".hidden", "missing.bin"})
      QCOMPARE(api.get("/downloads/desktop/" + escape, {}).status, 404);
  }

  void encryptedKeysNeedTheirPassword() {
    // A key written by the library, then encrypted the way minisign does (scrypt stream XOR).
    murmela::minisign::initialize();
    const auto files = murmela::minisign::generateKeyPair();
    QString error;
    // Read while unencrypted, this is the reference the decrypted key is compared with at the end.
    const auto key = murmela::minisign::readSecretKey(files.secretKeyFile, {}, &error);
    QVERIFY2(key, qPrintable(error));
    // Layout: "Ed" at 0, key derivation at 2, "B2" at 4, salt at 6, ops at 38, mem at 46, and from
    // 54 the 104 bytes of key id, secret and checksum.
    QByteArray blob = b64(files.secretKeyFile.split('\n').at(1));
    blob.replace(2, 2, "Sc");
    const QByteArray salt(32, 'S');
    blob.replace(6, 32, salt);
    const quint64 ops = 1 << 15, mem = 1 << 24;
    // Both limits are stored little-endian: ops is 32768, or 0x8000, so its bytes are 00 80 and
    // six zeros.
    for (int i = 0; i < 8; ++i) {
      blob[38 + i] = char((ops >> (8 * i)) & 0xff);
      blob[46 + i] = char((mem >> (8 * i)) & 0xff);
    }
    QByteArray stream(104, '\0');
    QCOMPARE(crypto_pwhash_scryptsalsa208sha256(
                 reinterpret_cast<unsigned char*>(stream.data()), 104, "hunter2", 7,
                 reinterpret_cast<const unsigned char*>(salt.constData()), ops, mem),
             0);
    // The checksum is encrypted along with the key, which is how a wrong password gets noticed.
    for (int i = 0; i < 104; ++i)
      blob[54 + i] = char(blob.at(54 + i) ^ stream.at(i));
    const QByteArray encrypted = "untrusted comment: encrypted\n" + blob.toBase64() + "\n";
    // No password and a wrong one fail at different points: the first before any derivation, the
    // second at the checksum.
    QVERIFY(!murmela::minisign::readSecretKey(encrypted, {}, &error));
    QVERIFY(!murmela::minisign::readSecretKey(encrypted, "wrong", &error));
    const auto opened = murmela::minisign::readSecretKey(encrypted, "hunter2", &error);
    QVERIFY2(opened, qPrintable(error));
    QCOMPARE(opened->secret, key->secret);
  }
};

QTEST_GUILESS_MAIN(UpdateSigningTest)
#include "tst_update_signing.moc"
