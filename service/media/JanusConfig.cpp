/*
 * Prepares the folder from which a local Janus runs: it finds the installed modules, links the two
 * needed ones into private folders and writes three configuration files beside them. The API
 * secret comes from the caller or from a file that is created on first use. Functions return false
 * or an empty value on failure and leave the reason in the error string, which must not be null.
 */
#include "JanusConfig.h"

#include "auth/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace murmela::service {

namespace {

// Where Debian (any architecture) and a source install put Janus's modules.
QString janusLibDir() {
  // A folder named in the environment is taken as given, without looking for the plugin in it.
  const QString forced = qEnvironmentVariable("MURMELA_JANUS_LIB_DIR");
  if (!forced.isEmpty())
    return forced;
  QStringList candidates{QStringLiteral("/usr/lib/janus"), QStringLiteral("/usr/local/lib/janus"),
                         QStringLiteral("/opt/janus/lib/janus")};
  // Covers architecture folders such as /usr/lib/x86_64-linux-gnu/janus without naming them.
  // Prepending puts them before the three fixed places.
  for (const QFileInfo& dir :
       QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
    candidates.prepend(dir.absoluteFilePath() + QStringLiteral("/janus"));
  for (const QString& c : candidates)
    if (QFileInfo::exists(c + QStringLiteral("/plugins/libjanus_videoroom.so")))
      return c;
  return {};
}

bool writeFile(const QString& path, const QByteArray& content, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = QStringLiteral("cannot write ") + path;
    return false;
  }
  // The main file holds the API secret.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // The result needs no check: QSaveFile remembers a failed write, and commit() then returns false
  // and leaves the old file in place.
  file.write(content);
  if (!file.commit()) {
    *error = QStringLiteral("cannot write ") + path;
    return false;
  }
  return true;
}

// Janus loads every module in its folders; ours hold only the two we use.
bool linkOnly(const QString& folder, const QString& target, QString* error) {
  // Built anew on each run, so links from an earlier run disappear and QFile::link(), which fails
  // on an existing name, finds the name free.
  QDir(folder).removeRecursively();
  if (!QDir().mkpath(folder)) {
    *error = QStringLiteral("cannot create ") + folder;
    return false;
  }
  // With no target the folder stays empty, and Janus loads no module of that kind.
  if (target.isEmpty())
    return true;
  if (!QFile::link(target, folder + QLatin1Char('/') + QFileInfo(target).fileName())) {
    *error = QStringLiteral("cannot link ") + target;
    return false;
  }
  return true;
}

} // namespace

QByteArray loadOrCreateJanusSecret(const QString& dataDir, QString* error) {
  const QString path = dataDir + QStringLiteral("/janus-api.secret");
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    const QByteArray secret = existing.readAll().trimmed();
    // A shorter secret is reported, not replaced, so a damaged file does not silently become a new
    // secret.
    if (secret.size() >= 16)
      return secret;
    *error = QStringLiteral("unreadable secret in ") + path;
    return {};
  }
  // 24 random bytes make 32 base64url characters without padding. Their alphabet is the one
  // writeJanusConfig() accepts, and the length passes the check above.
  const QByteArray secret = crypto::base64Url(crypto::randomBytes(24));
  if (!QDir().mkpath(dataDir) || !writeFile(path, secret + '\n', error))
    return {};
  return secret;
}

bool writeJanusConfig(const QString& dataDir, quint16 port, const QByteArray& apiSecret, QString* error) {
  const QString lib = janusLibDir();
  if (lib.isEmpty()) {
    *error = QStringLiteral("Janus is not installed (no videoroom plugin found)");
    return false;
  }
  // The secret goes into a quoted config string: keep it to characters that need no escaping.
  for (char c : apiSecret)
    if (!(QChar::isLetterOrNumber(uchar(c)) || c == '-' || c == '_')) {
      *error = QStringLiteral("the Janus API secret may hold letters, digits, '-' and '_' only");
      return false;
    }
  const QString dir = dataDir + QStringLiteral("/janus");
  if (!QDir().mkpath(dir)) {
    *error = QStringLiteral("cannot create ") + dir;
    return false;
  }
  if (!linkOnly(dir + "/plugins", lib + "/plugins/libjanus_videoroom.so", error) ||
      !linkOnly(dir + "/transports", lib + "/transports/libjanus_websockets.so", error) ||
      !linkOnly(dir + "/events", {}, error) || !linkOnly(dir + "/loggers", {}, error))
    return false;

  // Both values go in through one arg() call, so a "%2" inside the folder path is not taken for a
  // placeholder. The session timeout of 60 s is what the client's 20 s keep-alive is measured
  // against.
  const QByteArray main = QStringLiteral(R"(general: {
  configs_folder = "%1"
  plugins_folder = "%1/plugins"
  transports_folder = "%1/transports"
  events_folder = "%1/events"
  loggers_folder = "%1/loggers"
  debug_level = 3
  api_secret = "%2"
  session_timeout = 60
  hide_dependencies = true
}
certificates: {
}
media: {
}
nat: {
  ice_ignore_list = "vmnet"
}
plugins: {
}
transports: {
}
loggers: {
}
events: {
  broadcast = false
}
)")
                              .arg(dir, QString::fromLatin1(apiSecret))
                              .toUtf8();
  const QByteArray websockets = QStringLiteral(R"(general: {
  json = "compact"
  ws = true
  ws_port = %1
  ws_ip = "127.0.0.1"
  ws_acl = "127."
  wss = false
}
admin: {
  admin_ws = false
  admin_wss = false
}
)")
                                    .arg(port)
                                    .toUtf8();
  // No rooms are set up here; the gateway creates them over the API when someone joins.
  const QByteArray videoroom = "general: {\n}\n";
  // Stops at the first file that fails, so the error names that one.
  return writeFile(dir + "/janus.jcfg", main, error) &&
         writeFile(dir + "/janus.transport.websockets.jcfg", websockets, error) &&
         writeFile(dir + "/janus.plugin.videoroom.jcfg", videoroom, error);
}

} // namespace murmela::service
