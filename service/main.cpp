/*
 * Turns command-line options and a few environment variables into one ServiceConfig, then takes
 * one of three paths: it writes the configuration of a local Janus, runs an admin command, or
 * starts the service and stays in the event loop. The first two return before a Service is built.
 * Exit code 2 stands for bad options or an unreadable secret file, 1 for work that failed and 0
 * for success. Errors go to stderr, the line with the listening address to stdout.
 */
#include "core/AdminCommands.h"
#include "core/Service.h"
#include "media/JanusConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

using murmela::service::ServiceConfig;

namespace {

// Splits at the last colon, since an IPv6 host holds colons itself: "[::1]:47800" gives "[::1]",
// then "::1" without the brackets, and port 47800. A value with no colon, or with nothing before
// it, is refused. cfg may already be changed when this returns false, so the caller must not go on
// with it.
bool parseListen(const QString& value, ServiceConfig& cfg) {
  const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0)
    return false;
  QString host = value.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  bool ok = false;
  const uint port = value.mid(colon + 1).toUInt(&ok);
  // The range is checked before the cast below, which would turn 65536 into 0. Port 0 itself
  // passes and lets the system pick a free one.
  if (!ok || port > 65535)
    return false;
  // QHostAddress parses numeric addresses and looks up no names, so localhost is mapped by hand.
  // Another host name gives a null address, and with it a false result.
  cfg.host = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
  cfg.port = quint16(port);
  return !cfg.host.isNull();
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("murmela-service"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Murmela local chat service"));
  parser.addHelpOption();
  const QCommandLineOption listen(
      "listen", "Address to listen on (default 127.0.0.1:47800; port 0 picks one).", "host:port");
  const QCommandLineOption dataDir("data-dir", "Folder for the database and stored uploads.", "dir");
  const QCommandLineOption seed("seed", "Fill in sample data (\"demo\"); safe to repeat.", "name");
  const QCommandLineOption publicUrl("public-url", "Origin written into upload and attachment URLs.", "url");
  const QCommandLineOption secretFile(
      "secret-file", "File holding the signing secret (else <data-dir>/secret.key).", "file");
  const QCommandLineOption argonOps("argon2-opslimit", "Argon2id operations limit.", "n");
  const QCommandLineOption argonMem("argon2-memlimit-kib", "Argon2id memory limit in KiB.", "kib");
  const QCommandLineOption policySeconds("upload-policy-seconds", "Lifetime of upload policies in seconds.",
                                         "n");
  const QCommandLineOption messageRate("message-rate-limit", "Messages per user per 10 s (0: unlimited).",
                                       "n");
  const QCommandLineOption mediaUrl("media-url", "Media server URL handed out with voice grants.", "url");
  const QCommandLineOption mediaKey("media-api-key", "API key of the media server (token issuer).", "key");
  const QCommandLineOption mediaSecretFile(
      "media-api-secret-file", "File holding the media server's API secret (or MURMELA_MEDIA_API_SECRET).",
      "file");
  const QCommandLineOption janusPort(
      "janus-port", "Run the media gateway on /rtc with the local Janus listening on 127.0.0.1:<port>.",
      "port");
  const QCommandLineOption janusSecretFile(
      "janus-api-secret-file",
      "File holding Janus's API secret (or MURMELA_JANUS_API_SECRET; else <data-dir>/janus-api.secret).",
      "file");
  const QCommandLineOption writeJanusConfig(
      "write-janus-config", "Write the configuration of the local Janus into <data-dir>/janus (needs "
                            "--janus-port), then exit.");
  const QCommandLineOption mediaDropGrace(
      "media-drop-grace-seconds",
      "Seconds a user whose media connection dropped stays in voice unless back (default 15).", "n");
  const QCommandLineOption voiceGrace("voice-grace-seconds",
                                      "Seconds a disconnected user stays in voice (default 60).", "n");
  const QCommandLineOption updatesDir(
      "updates-dir", "Folder with latest.json and release packages for /downloads/desktop.", "dir");
  const QCommandLineOption previewTimeout("link-preview-timeout-ms", "Time limit of one link preview fetch.",
                                          "ms");
  const QCommandLineOption previewTrusted(
      "link-preview-trusted-origin",
      "Origin (scheme://host:port) link previews may fetch although it is not public; development only.",
      "origin");
  const QCommandLineOption grantAdmin("grant-platform-admin",
                                      "Make the user a platform administrator, then exit.", "username");
  const QCommandLineOption revokeUser("revoke-user",
                                      "Revoke the user's access to the platform, then exit (a running "
                                      "service refuses the user's sessions from then on).",
                                      "username");
  // process() knows just the options registered here. One that is declared above but missing from
  // this list would end the program as unknown when used.
  parser.addOptions({listen,         dataDir,         seed,        publicUrl,       secretFile,
                     argonOps,       argonMem,        messageRate, policySeconds,   mediaUrl,
                     mediaKey,       mediaSecretFile, janusPort,   janusSecretFile, writeJanusConfig,
                     mediaDropGrace, voiceGrace,      updatesDir,  previewTimeout,  previewTrusted,
                     grantAdmin,     revokeUser});
  // Ends the program by itself for --help, an unknown option or a missing value, so the code below
  // sees a well-formed command line.
  parser.process(app);

  QTextStream err(stderr);
  ServiceConfig cfg;
  // Without --listen the host and port that ServiceConfig starts with stay in force. The options
  // below that are read under isSet() work the same way.
  if (parser.isSet(listen) && !parseListen(parser.value(listen), cfg)) {
    err << "[service] invalid --listen value, expected host:port\n";
    return 2;
  }
  // GenericDataLocation does not contain the application name, so the service's own folder is
  // appended by hand.
  cfg.dataDir =
      parser.isSet(dataDir)
          ? parser.value(dataDir)
          : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/murmela-service";
  // Must be absolute: the path is also written into the Janus configuration, where a relative one
  // would depend on the folder Janus is started from.
  cfg.dataDir = QDir(cfg.dataDir).absolutePath();
  cfg.publicUrl = parser.value(publicUrl);
  cfg.seed = parser.value(seed);
  // An empty seed means no sample data. An unknown name stops the start instead of being passed
  // on.
  if (!cfg.seed.isEmpty() && cfg.seed != QLatin1String("demo")) {
    err << "[service] unknown seed " << cfg.seed << "\n";
    return 2;
  }
  // The file wins over the environment variable, and with neither the field keeps its initial
  // value. File content is trimmed because editors end it with a newline, which would otherwise
  // become part of the secret; the variable is taken as it is.
  if (parser.isSet(secretFile)) {
    QFile f(parser.value(secretFile));
    if (!f.open(QIODevice::ReadOnly)) {
      err << "[service] cannot read the secret file\n";
      return 2;
    }
    cfg.secret = f.readAll().trimmed();
  } else if (qEnvironmentVariableIsSet("MURMELA_SERVICE_SECRET")) {
    cfg.secret = qgetenv("MURMELA_SERVICE_SECRET");
  }
  if (parser.isSet(argonOps))
    cfg.argon2OpsLimit = parser.value(argonOps).toULongLong();
  // The option counts KiB, the config bytes: 65536 becomes 67108864.
  if (parser.isSet(argonMem))
    cfg.argon2MemLimitBytes = parser.value(argonMem).toULongLong() * 1024;
  if (parser.isSet(policySeconds))
    cfg.uploadPolicySeconds = parser.value(policySeconds).toInt();
  if (parser.isSet(messageRate))
    cfg.messageRateLimit = parser.value(messageRate).toInt();

  cfg.mediaUrl = parser.value(mediaUrl);
  cfg.mediaApiKey = parser.value(mediaKey);
  if (parser.isSet(mediaSecretFile)) {
    QFile f(parser.value(mediaSecretFile));
    if (!f.open(QIODevice::ReadOnly)) {
      err << "[service] cannot read the media secret file\n";
      return 2;
    }
    cfg.mediaApiSecret = f.readAll().trimmed();
  } else if (qEnvironmentVariableIsSet("MURMELA_MEDIA_API_SECRET")) {
    cfg.mediaApiSecret = qgetenv("MURMELA_MEDIA_API_SECRET");
  }
  if (parser.isSet(janusPort)) {
    bool ok = false;
    const uint port = parser.value(janusPort).toUInt(&ok);
    // Unlike --listen, port 0 is refused here, since a zero janusPort stands for "not set" in the
    // check further down.
    if (!ok || port == 0 || port > 65535) {
      err << "[service] invalid --janus-port value\n";
      return 2;
    }
    cfg.janusPort = quint16(port);
  }
  if (parser.isSet(janusSecretFile)) {
    QFile f(parser.value(janusSecretFile));
    if (!f.open(QIODevice::ReadOnly)) {
      err << "[service] cannot read the Janus API secret file\n";
      return 2;
    }
    cfg.janusApiSecret = f.readAll().trimmed();
  } else if (qEnvironmentVariableIsSet("MURMELA_JANUS_API_SECRET")) {
    cfg.janusApiSecret = qgetenv("MURMELA_JANUS_API_SECRET");
  }
  if (parser.isSet(mediaDropGrace))
    cfg.mediaDropGraceSeconds = parser.value(mediaDropGrace).toInt();
  if (parser.isSet(voiceGrace))
    cfg.voiceGraceSeconds = parser.value(voiceGrace).toInt();
  if (parser.isSet(updatesDir))
    cfg.updatesDir = QDir(parser.value(updatesDir)).absolutePath();
  if (parser.isSet(previewTimeout))
    cfg.linkPreviewTimeoutMs = parser.value(previewTimeout).toInt();
  // The option may be repeated. values() returns the whole list, which is empty when the option is
  // absent.
  cfg.linkPreviewTrustedOrigins = parser.values(previewTrusted);

  if (parser.isSet(writeJanusConfig)) {
    QString error;
    if (!cfg.janusPort) {
      err << "[service] --write-janus-config needs --janus-port\n";
      return 2;
    }
    // A secret from the option or the environment wins; the one kept in the data folder is read,
    // or made, when neither gave one. A failure there shows as an empty secret with the error
    // filled in, so both steps can share the message below.
    QByteArray secret = cfg.janusApiSecret;
    if (secret.isEmpty())
      secret = murmela::service::loadOrCreateJanusSecret(cfg.dataDir, &error);
    if (secret.isEmpty() || !murmela::service::writeJanusConfig(cfg.dataDir, cfg.janusPort, secret, &error)) {
      err << "[service] " << error << "\n";
      return 1;
    }
    return 0;
  }

  // Runs after the config is complete, because the command gets the same cfg as the service would.
  // With both options given, the grant is the one that runs.
  if (parser.isSet(grantAdmin) || parser.isSet(revokeUser)) {
    QString error;
    const bool ok = parser.isSet(grantAdmin)
                        ? murmela::service::runAdminCommand(cfg, QStringLiteral("grant-platform-admin"),
                                                            parser.value(grantAdmin), &error)
                        : murmela::service::runAdminCommand(cfg, QStringLiteral("revoke-user"),
                                                            parser.value(revokeUser), &error);
    if (!ok) {
      err << "[service] " << error << "\n";
      return 1;
    }
    return 0;
  }

  murmela::service::Service service(cfg);
  QString error;
  if (!service.start(&error)) {
    err << "[service] " << error << "\n";
    return 1;
  }
  QTextStream out(stdout);
  // Test fixtures read this line to learn the port.
  out << "[service] listening on " << service.publicUrl() << " (data dir " << cfg.dataDir << ")\n";
  // Standard output is buffered when it is a pipe, and exec() does not return while the service
  // runs. Without the flush a waiting reader would not see the line.
  out.flush();
  return app.exec();
}
