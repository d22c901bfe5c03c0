/*
 * Brings the local service up in one ordered start: crypto, data directory, master secret,
 * database and migrations, signing helpers, listening socket, shared context, routes, signal
 * wiring and, on request, demo data. The context holds references into Private, so what it refers
 * to must exist before it and outlive it. Plain requests go through HttpServer to the router,
 * while upgraded sockets go to the media gateway or the chat hub. A failing stage puts its reason
 * in the error string and makes start return false, leaving the cleanup to the destructor.
 */
#include "Service.h"

#include "Database.h"
#include "Migrations.h"
#include "ServiceContext.h"
#include "api/Routes.h"
#include "api/Voice.h"
#include "auth/Crypto.h"
#include "http/ApiError.h"
#include "http/HttpServer.h"
#include "http/Router.h"
#include "hub/ChatHub.h"
#include "media/JanusClient.h"
#include "media/JanusConfig.h"
#include "media/MediaGateway.h"
#include "seed/DemoSeed.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTcpServer>
#include <QTimer>

namespace murmela::service {

namespace {

// The master secret comes from the configuration or is generated once into the data dir (owner-only).
QByteArray loadOrCreateSecret(const QString& dataDir, QString* error) {
  const QString path = dataDir + QStringLiteral("/secret.key");
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    bool ok = false;
    // A file that opens but does not decode, or holds fewer than 32 bytes, is an error and is not
    // replaced: a new key would invalidate whatever was signed under the old one.
    const QByteArray secret = crypto::fromBase64Url(existing.readAll().trimmed(), &ok);
    if (ok && secret.size() >= 32)
      return secret;
    *error = QStringLiteral("unreadable secret in ") + path;
    return {};
  }
  const QByteArray secret = crypto::randomBytes(32);
  // QSaveFile writes to a temporary file and renames it on commit, so a crash midway leaves no
  // truncated key behind.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = QStringLiteral("cannot write ") + path;
    return {};
  }
  // Access is narrowed before the key bytes are written, not after.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(crypto::base64Url(secret));
  if (!file.commit()) {
    *error = QStringLiteral("cannot write ") + path;
    return {};
  }
  return secret;
}

} // namespace

// Members are destroyed in reverse order, so ctx goes before the objects it refers to. The raw
// pointers are deleted by ~Service.
struct Service::Private {
  ServiceConfig config;
  std::unique_ptr<Database> db;
  std::unique_ptr<AccessTokens> tokens;
  std::unique_ptr<StorageSigner> signer;
  std::unique_ptr<ObjectStore> objects;
  std::unique_ptr<RateLimiter> messageLimiter;
  std::unique_ptr<RateLimiter> loginLimiter;
  VoiceRegistry voice;
  std::unique_ptr<ServiceContext> ctx;
  ChatHub* hub = nullptr;
  Router router;
  HttpServer* http = nullptr;
  JanusClient* janus = nullptr;
  MediaGateway* media = nullptr;
  quint16 port = 0;
  QString publicUrl;
};

Service::Service(ServiceConfig config, QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {
  d->config = std::move(config);
  d->hub = new ChatHub(this);
}

// Deleting here keeps Private alive meanwhile; left to QObject's child cleanup, the hub would
// outlive the context it points to. The gateway goes before the Janus client it was given, and the
// HTTP server before the router it refers to. After a failed start some pointers are still null,
// which delete accepts.
Service::~Service() {
  delete d->media;
  delete d->janus;
  delete d->http;
  delete d->hub;
}

quint16 Service::port() const {
  return d->port;
}
QString Service::publicUrl() const {
  return d->publicUrl;
}
ChatHub& Service::hub() {
  return *d->hub;
}

bool Service::start(QString* error) {
  if (!crypto::initialize()) {
    *error = QStringLiteral("libsodium failed to initialise");
    return false;
  }
  const ServiceConfig& cfg = d->config;
  if (!QDir().mkpath(cfg.dataDir + QStringLiteral("/objects"))) {
    *error = QStringLiteral("cannot create data dir ") + cfg.dataDir;
    return false;
  }
  QByteArray secret = cfg.secret;
  if (secret.isEmpty()) {
    secret = loadOrCreateSecret(cfg.dataDir, error);
    if (secret.isEmpty())
      return false;
  }
  try {
    d->db = std::make_unique<Database>(cfg.dataDir + QStringLiteral("/murmela.sqlite"));
    migrate(*d->db);
  } catch (const ApiError&) {
    *error = QStringLiteral("cannot open the database in ") + cfg.dataDir;
    return false;
  }

  // Each purpose gets its own key, derived from the master secret with a distinct label, so a
  // signature made for storage does not pass as an access token. Changing a label invalidates
  // everything signed under it.
  d->tokens = std::make_unique<AccessTokens>(crypto::hmacSha256(secret, "murmela access tokens"),
                                             cfg.accessTokenSeconds);
  d->signer = std::make_unique<StorageSigner>(crypto::hmacSha256(secret, "murmela storage"));
  d->objects = std::make_unique<ObjectStore>(cfg.dataDir + QStringLiteral("/objects"));
  d->messageLimiter = std::make_unique<RateLimiter>(cfg.messageRateLimit, cfg.messageRateWindowSeconds);
  d->loginLimiter = std::make_unique<RateLimiter>(cfg.loginFailureLimit, cfg.loginFailureWindowSeconds);

  d->http = new HttpServer(d->router, {QStringLiteral("/hubs/chat")});
  // Parented to the HTTP server, so the socket is also freed when listen fails and start returns
  // early.
  auto* tcp = new QTcpServer(d->http);
  if (!tcp->listen(cfg.host, cfg.port)) {
    *error = QStringLiteral("cannot listen on %1:%2: %3")
                 .arg(cfg.host.toString())
                 .arg(cfg.port)
                 .arg(tcp->errorString());
    return false;
  }
  d->http->bind(tcp);
  // Read back from the socket because a configured port of 0 lets the system choose one.
  d->port = tcp->serverPort();
  // An IPv6 host needs brackets in a URL, or its colons would run into the port: ::1 becomes
  // [::1].
  const QString host = cfg.host.protocol() == QAbstractSocket::IPv6Protocol ? '[' + cfg.host.toString() + ']'
                                                                            : cfg.host.toString();
  d->publicUrl =
      cfg.publicUrl.isEmpty() ? QStringLiteral("http://%1:%2").arg(host).arg(d->port) : cfg.publicUrl;
  // Strips however many trailing slashes were configured, so a path that starts with one can be
  // appended directly.
  while (d->publicUrl.endsWith(QLatin1Char('/')))
    d->publicUrl.chop(1);

  // Aggregate initialisation: the order must match the fields of ServiceContext. media stays null
  // until startMediaGateway sets it.
  d->ctx.reset(new ServiceContext{d->config, d->publicUrl, *d->db, *d->tokens, *d->signer, *d->objects,
                                  *d->hub, *d->messageLimiter, *d->loginLimiter, d->voice});
  d->hub->setContext(d->ctx.get());
  if (cfg.janusPort && !startMediaGateway(secret, error))
    return false;
  registerRoutes(d->router, *d->ctx);
  d->hub->registerRoutes(d->router);

  // A client that vanished without leaving voice is taken out after a grace period.
  connect(d->hub, &ChatHub::userOffline, this, [this](const QString& userId) {
    // The check comes when the timer fires, so a user who reconnected within the grace period
    // keeps their voice presence. Passing this as context cancels the timer if the service is
    // destroyed first.
    QTimer::singleShot(d->config.voiceGraceSeconds * 1000, this, [this, userId] {
      if (!d->hub->isOnline(userId))
        leaveVoice(*d->ctx, userId);
    });
  });
  connect(d->http, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
    // Drains the queue, since more than one socket may be waiting by the time the signal is
    // handled.
    while (d->http->hasPendingWebSocketConnections()) {
      std::unique_ptr<QWebSocket> socket = d->http->nextPendingWebSocketConnection();
      if (d->media && socket->requestUrl().path() == QLatin1String("/rtc"))
        d->media->accept(std::move(socket));
      else
        d->hub->accept(std::move(socket));
    }
  });

  // Seeding comes last because it works through the complete context.
  if (cfg.seed == QLatin1String("demo")) {
    try {
      seedDemo(*d->ctx);
    } catch (const ApiError& e) {
      *error = QStringLiteral("demo seed failed: ") + e.message;
      return false;
    }
  }
  return true;
}

// Needs the context and the HTTP server, so start calls it after building both, and before
// registerRoutes so that ctx->media is set by then. The gateway's token key is derived from the
// master secret, while the Janus secret is a separate one.
bool Service::startMediaGateway(const QByteArray& masterSecret, QString* error) {
  const ServiceConfig& cfg = d->config;
  QByteArray janusSecret = cfg.janusApiSecret;
  if (janusSecret.isEmpty()) {
    janusSecret = loadOrCreateJanusSecret(cfg.dataDir, error);
    if (janusSecret.isEmpty())
      return false;
  }
  d->janus = new JanusClient(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(cfg.janusPort)), janusSecret);
  d->media =
      new MediaGateway(*d->ctx, d->janus, crypto::hmacSha256(masterSecret, "murmela media gateway tokens"));
  d->ctx->media = d->media;
  // The engine tries the newer signalling path first and falls back to /rtc on a plain 404, which
  // the router gives for /rtc/v1.
  d->http->addWebSocketPath(QStringLiteral("/rtc"),
                            [this](const HttpRequest& request) { return d->media->refuseUpgrade(request); });
  d->router.add(QStringLiteral("GET"), QStringLiteral("/rtc/validate"), Router::Access::Public,
                [this](HttpRequest& request) { return d->media->validate(request); });
  d->janus->start();
  return true;
}

} // namespace murmela::service
