/*
 * Command-line tool that makes a key pair, signs a release package or checks a signature. Signing
 * writes a signature file beside the package, then merges an entry carrying the same signature
 * into a JSON manifest. main declares one option set for all the commands, initialises the crypto
 * library before any of them runs and returns the chosen command's result as the exit code.
 */
#include "Manifest.h"
#include "Minisign.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>

using namespace murmela::minisign;

namespace {

// The stream buffers its text and flushes it when the static is destroyed at exit, so callers need
// no flush.
QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}

std::optional<QByteArray> readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    err() << "[sign] cannot read " << path << "\n";
    return std::nullopt;
  }
  return f.readAll();
}

// QSaveFile fills a temporary file that commit() renames over the target, so a failed run leaves
// an old file intact. commit() also returns false after a failed write, so the result of write()
// need not be tested.
bool writeFile(const QString& path, const QByteArray& data, bool privateFile = false) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    err() << "[sign] cannot write " << path << "\n";
    return false;
  }
  // Narrowed before the data is written, so the secret key never sits on disk under wider
  // permissions.
  if (privateFile)
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(data);
  return f.commit();
}

int keygen(const QCommandLineParser& p) {
  if (p.value("secret-key").isEmpty() || p.value("public-key").isEmpty()) {
    err() << "[sign] keygen needs --secret-key and --public-key\n";
    return 2;
  }
  // Overwriting a secret key would lose it for good, so this stops before a new pair is made.
  if (QFileInfo::exists(p.value("secret-key"))) {
    err() << "[sign] refusing to overwrite " << p.value("secret-key") << "\n";
    return 2;
  }
  const KeyFiles keys = generateKeyPair();
  // The secret key goes first and && skips the public key when that write fails, so no public key
  // appears without its secret half.
  return writeFile(p.value("secret-key"), keys.secretKeyFile, true) &&
                 writeFile(p.value("public-key"), keys.publicKeyFile)
             ? 0
             : 1;
}

int signPackage(const QCommandLineParser& p) {
  for (const char* required : {"secret-key", "package", "version", "url-base", "platform"})
    if (p.value(required).isEmpty()) {
      err() << "[sign] sign needs --" << required << "\n";
      return 2;
    }
  const auto keyFile = readFile(p.value("secret-key"));
  const auto package = readFile(p.value("package"));
  if (!keyFile || !package)
    return 1;
  QByteArray password;
  if (!p.value("password-file").isEmpty()) {
    const auto pw = readFile(p.value("password-file"));
    if (!pw)
      return 1;
    // Drops the newline an editor leaves at the end, but also other whitespace at either end, so a
    // password cannot begin or end with a space.
    password = pw->trimmed();
  }
  QString error;
  const auto key = readSecretKey(*keyFile, password, &error);
  if (!key) {
    err() << "[sign] " << error << "\n";
    return 1;
  }
  const QFileInfo info(p.value("package"));
  const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
  // The text signed along names time and file without its folder: dist/app.zip at second 1000
  // gives "timestamp:1000", a tab and "file:app.zip".
  const QByteArray signature =
      sign(*package, *key, QStringLiteral("timestamp:%1\tfile:%2").arg(stamp, info.fileName()));
  if (!writeFile(info.filePath() + QStringLiteral(".sig"), signature))
    return 1;

  const QString manifestPath = p.value("manifest").isEmpty()
                                   ? info.absolutePath() + QStringLiteral("/latest.json")
                                   : p.value("manifest");
  QJsonObject existing;
  // A manifest that is absent or holds no JSON object leaves this empty, and the merge then starts
  // from nothing.
  if (QFileInfo::exists(manifestPath))
    if (const auto old = readFile(manifestPath))
      existing = QJsonDocument::fromJson(*old).object();
  QString base = p.value("url-base");
  // A base ending in "/dl//" or "/dl" gives the same "/dl/app.zip" below.
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  ReleaseEntry entry{p.value("version"),
                     p.value("notes"),
                     p.value("pub-date").isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODate)
                                                   : p.value("pub-date"),
                     p.value("platform"),
                     base + QLatin1Char('/') + info.fileName(),
                     signature};
  return writeFile(manifestPath, QJsonDocument(mergeManifest(existing, entry)).toJson()) ? 0 : 1;
}

int verifyPackage(const QCommandLineParser& p) {
  const auto keyFile = readFile(p.value("public-key"));
  const auto package = readFile(p.value("package"));
  const auto signature =
      readFile(p.value("signature").isEmpty() ? p.value("package") + ".sig" : p.value("signature"));
  // Unreadable input returns 2, while an unusable key or a mismatch returns 1.
  if (!keyFile || !package || !signature)
    return 2;
  const auto key = readPublicKey(*keyFile);
  if (!key || !verify(*package, *signature, *key)) {
    err() << "[sign] signature does not match\n";
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Signs release packages and writes the update manifest.\n"
                                   "  keygen --secret-key FILE --public-key FILE\n"
                                   "  sign --secret-key FILE [--password-file FILE] --package FILE --version "
                                   "V --platform P --url-base URL\n"
                                   "       [--notes TEXT] [--pub-date ISO] [--manifest FILE]\n"
                                   "  verify --public-key FILE --package FILE [--signature FILE]");
  parser.addHelpOption();
  parser.addPositionalArgument("command", "keygen, sign or verify");
  // Naming a value makes each option take one. "version" is free for the release number only
  // because addVersionOption(), which claims that name, is not called.
  for (const auto& [name, help] : std::initializer_list<std::pair<const char*, const char*>>{
           {"secret-key", "Secret key file."},
           {"public-key", "Public key file."},
           {"password-file", "File holding the secret key's password, when it is encrypted."},
           {"package", "Package to sign or check."},
           {"signature", "Signature file (default: <package>.sig)."},
           {"version", "Release version."},
           {"platform", "Platform key in the manifest, e.g. linux-x86_64."},
           {"url-base", "Public folder URL the package is downloaded from."},
           {"notes", "Release notes."},
           {"pub-date", "Release date (ISO 8601; default now)."},
           {"manifest", "Manifest to write (default: latest.json beside the package)."}})
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), "value"));
  parser.process(app);
  if (!initialize()) {
    err() << "[sign] libsodium failed to initialise\n";
    return 1;
  }
  // Without a command this is an empty string, which matches no name and ends in showHelp(2),
  // which exits the program.
  const QString command = parser.positionalArguments().value(0);
  if (command == QLatin1String("keygen"))
    return keygen(parser);
  if (command == QLatin1String("sign"))
    return signPackage(parser);
  if (command == QLatin1String("verify"))
    return verifyPackage(parser);
  parser.showHelp(2);
}
