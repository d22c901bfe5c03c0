// 20 simulated clients send messages over REST while 50 listeners receive them on the hub.
// Prints messages per second (sent and delivered) and p50/p99 send-to-receive latency.
#include "HubTestClient.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using namespace murmela::testing;

// Sets up one server with a text channel and an invite, joins every sender and listener through
// that invite, then lets a single event loop drive the whole load. Listeners are connected before
// the first message goes out, so each send has its full audience. Reply handlers and socket
// handlers update the same local counters by reference, and a polling timer reads them to decide
// when the run is over. The exit code is 0 only if no send failed and the delivery count matches
// exactly.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int senders = 20, listeners = 50, perSender = argc > 1 ? QString(argv[1]).toInt() : 25;
  QTextStream out(stdout);

  ServiceProcess service({"--message-rate-limit", "0"});
  if (!service.start())
    return 1;
  ServiceClient api(service.baseUrl());
  const Account owner = api.registerUser("owner");
  const QString serverId = api.post("/api/servers", QJsonObject{{"name", "Bench"}}, owner.accessToken)
                               .object()
                               .value("id")
                               .toString();
  QString channelId;
  // There is no break, so with several text channels the last one listed is used.
  for (const QJsonValue& c : api.get("/api/servers/" + serverId + "/channels", owner.accessToken).array())
    if (c.toObject().value("type").toString() == "text")
      channelId = c.toObject().value("id").toString();
  const QString code =
      api.post("/api/servers/" + serverId + "/invites", QJsonObject{{"isUnlimited", true}}, owner.accessToken)
          .object()
          .value("code")
          .toString();

  QList<Account> sending;
  for (int i = 0; i < senders; ++i) {
    sending.append(api.registerUser(QString("sender%1").arg(i)));
    api.post("/api/invites/" + code + "/join", QJsonObject{}, sending.last().accessToken);
  }
  QElapsedTimer clock;
  clock.start();
  QList<qint64> latencies;
  int delivered = 0;
  QList<HubTestClient*> hubs;
  for (int i = 0; i < listeners; ++i) {
    const Account listener = api.registerUser(QString("listener%1").arg(i));
    api.post("/api/invites/" + code + "/join", QJsonObject{}, listener.accessToken);
    auto* hub = new HubTestClient(&app);
    // One listener missing from the hub would put the expected sent * listeners count out of
    // reach, so the run stops here.
    if (!hub->open(service.baseUrl(), listener.accessToken) || !hub->handshake() ||
        hub->invoke("JoinServer", {serverId}).contains("error"))
      return 1;
    QObject::connect(&hub->socket(), &QWebSocket::textMessageReceived, &app, [&](const QString& text) {
      // One text frame can carry several records, each ended by 0x1e; skipping empty parts drops
      // the piece after the last terminator.
      for (const QString& record : text.split(QChar(0x1e), Qt::SkipEmptyParts)) {
        const QJsonObject m = QJsonDocument::fromJson(record.toUtf8()).object();
        if (m.value("target").toString() != QLatin1String("NewMessage"))
          continue;
        const QString content = m.value("arguments").toArray().at(0).toObject().value("content").toString();
        // The content is "t <ms>", stamped from this same clock at send time: "t 1200" received at
        // 1216 gives 16 ms.
        latencies.append(clock.elapsed() - content.section(' ', 1, 1).toLongLong());
        ++delivered;
      }
    });
    hubs.append(hub);
  }

  QNetworkAccessManager nam;
  const int total = senders * perSender;
  int sent = 0, failed = 0;
  const qint64 start = clock.elapsed();
  qint64 sendDone = 0;
  // Each simulated client sends its next message as soon as the previous one is answered.
  std::function<void(int, int)> sendNext = [&](int sender, int left) {
    if (left == 0)
      return;
    QNetworkRequest req(service.baseUrl().resolved(QUrl("/api/channels/" + channelId + "/messages")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    req.setRawHeader("Authorization", "Bearer " + sending.at(sender).accessToken.toUtf8());
    const QByteArray body = QJsonDocument(QJsonObject{{"content", QString("t %1").arg(clock.elapsed())}})
                                .toJson(QJsonDocument::Compact);
    QNetworkReply* reply = nam.post(req, body);
    // The reply, sender and countdown are copied because they differ per request; the rest is
    // captured by reference and must outlive the event loop.
    QObject::connect(reply, &QNetworkReply::finished, &app, [&, reply, sender, left] {
      reply->error() == QNetworkReply::NoError ? ++sent : ++failed;
      reply->deleteLater();
      if (sent + failed == total)
        sendDone = clock.elapsed();
      // A failed send also uses up its turn, so sent + failed still reaches total.
      sendNext(sender, left - 1);
    });
  };
  for (int s = 0; s < senders; ++s)
    sendNext(s, perSender);

  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &app, &QCoreApplication::quit);
  // After two minutes the loop ends anyway and the figures cover what arrived so far.
  deadline.start(120000);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    // Deliveries may trail the last reply, so both counts must be complete: 500 messages need
    // 25000 deliveries by default.
    if (sent + failed == total && delivered >= sent * listeners)
      app.quit();
  });
  poll.start(10);
  app.exec();
  const qint64 end = clock.elapsed();

  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) {
    // Picks by rank from the sorted list: with 25000 samples p50 is index 12500. Without samples
    // it gives -1.
    return latencies.isEmpty()
               ? -1
               : latencies.at(qMin<qsizetype>(latencies.size() - 1, qsizetype(p * latencies.size())));
  };
  // sendDone stays 0 if the deadline came before every reply; the whole run is then the divisor.
  const double sendSeconds = (sendDone ? sendDone - start : end - start) / 1000.0;
  out << "[bench] senders " << senders << ", listeners " << listeners << ", messages " << sent << " (failed "
      << failed << ")\n";
  out << "[bench] messages per second sent: " << QString::number(sent / sendSeconds, 'f', 1) << "\n";
  out << "[bench] deliveries per second: " << QString::number(delivered / ((end - start) / 1000.0), 'f', 1)
      << " (" << delivered << " of " << sent * listeners << ")\n";
  out << "[bench] send->receive latency ms: p50 " << pct(0.50) << ", p99 " << pct(0.99) << "\n";
  // The hubs' handlers refer to locals that are destroyed before app, so the hubs go first rather
  // than with their parent.
  qDeleteAll(hubs);
  return failed == 0 && delivered == sent * listeners ? 0 : 1;
}
