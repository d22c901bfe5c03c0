// The connection's protocol handling against a scripted transport: what the service may send in ways
// the local service never does (odd framing, handshake errors, unknown message types, close records).
#include "core/hub/HubConnection.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace murmela::hub;

namespace {

// Does nothing by itself: open() only stores the URL and send() only collects frames. The test
// plays the network by emitting opened, received and lost by hand, which makes the order of events
// exact.
class FakeTransport : public HubTransport {
  Q_OBJECT
public:
  using HubTransport::HubTransport;
  void open(const QUrl& url) override { openedUrl = url; }
  // Once aborted, frames are refused and not recorded, so the list holds only what was sent while
  // the transport was live.
  bool send(const QByteArray& text) override {
    if (aborted)
      return false;
    sent << text;
    return true;
  }
  void abort() override { aborted = true; }

  // The records the client sent, parsed.
  QList<QJsonObject> records() const {
    // One reader is used for all frames, so a record spread over several sends is still put
    // together. The handshake request comes first, which puts the first invocation at index 1.
    QList<QJsonObject> out;
    RecordReader reader;
    for (const QByteArray& frame : sent)
      for (const QByteArray& record : reader.feed(frame))
        out << QJsonDocument::fromJson(record).object();
    return out;
  }
  // Tests check the outcome right after this call, so they rely on the connection handling a frame
  // before the emit returns.
  void serve(const QByteArray& frame) { Q_EMIT received(frame); }

  QUrl openedUrl;
  QList<QByteArray> sent;
  bool aborted = false;
};

// The 0x1e byte ends a record. Without it the reader would hold the bytes back as an unfinished
// record.
QByteArray rec(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\x1e';
}

// Type 1 is an invocation. It carries no invocationId, so the client owes no answer.
QByteArray invocationRecord(const QString& target, const QJsonArray& arguments) {
  return rec({{"type", 1}, {"target", target}, {"arguments", arguments}});
}

// An empty object accepts the handshake; one with an error field refuses it.
const QByteArray handshakeOk = "{}\x1e";

HubResult await(QFuture<HubResult> future) {
  QElapsedTimer clock;
  clock.start();
  while (!future.isFinished() && clock.elapsed() < 5000)
    QTest::qWait(5);
  return future.isFinished() ? future.result() : HubResult::failure(QStringLiteral("test: no answer"));
}

} // namespace

class HubFakeTransportTest : public QObject {
  Q_OBJECT

  QList<QPointer<FakeTransport>> m_transports;
  std::unique_ptr<HubConnection> m_hub;

  // The newest transport, or null when none was made or the connection has already deleted it. The
  // list holds guarded pointers for that reason.
  FakeTransport* current() const { return m_transports.isEmpty() ? nullptr : m_transports.last().data(); }

  // Replaces the hub, so handlers and spies have to be attached after this call. The factory notes
  // each transport it makes, which lets the tests read the size of m_transports as the number of
  // connection attempts.
  void build(HubConnection::Options options = {}) {
    m_transports.clear();
    // Without negotiation the connection goes straight to the transport, which is why the network
    // manager below can be null.
    options.skipNegotiation = true;
    options.transportFactory = [this](QObject* parent) {
      auto* transport = new FakeTransport(parent);
      m_transports << transport;
      return transport;
    };
    // The space in the token shows whether it is encoded properly when it is put into the URL.
    m_hub = std::make_unique<HubConnection>(
        QUrl("http://hub.test/hubs/chat"), nullptr,
        [] { return QtFuture::makeReadyFuture(QStringLiteral("tok en")); }, options);
  }

  // Starts and answers the handshake with `firstFrame`.
  QFuture<HubResult> startWith(const QByteArray& firstFrame) {
    auto started = m_hub->start();
    // QTRY_VERIFY leaves its function with a plain return on failure, which does not compile in a
    // function that returns a future. The lambda gives it a void function to return from.
    [&] { QTRY_VERIFY(current() && current()->openedUrl.isValid()); }();
    // The client sends its handshake request on opened, so the answer may only be served after it.
    Q_EMIT current()->opened();
    current()->serve(firstFrame);
    return started;
  }

private Q_SLOTS:
  void handshakeAndToken() {
    build();
    auto started = m_hub->start();
    QTRY_VERIFY(current());
    // The hub was given an http URL; the scheme has to be switched for the web socket.
    QCOMPARE(current()->openedUrl.scheme(), QStringLiteral("ws"));
    QCOMPARE(QUrlQuery(current()->openedUrl).queryItemValue("access_token", QUrl::FullyDecoded),
             QStringLiteral("tok en"));
    Q_EMIT current()->opened();
    QCOMPARE(current()->records().value(0), QJsonObject({{"protocol", "json"}, {"version", 1}}));
    // An open socket is not enough: start() finishes only when the service has answered the
    // handshake.
    QVERIFY(!started.isFinished());
    current()->serve(handshakeOk);
    QVERIFY(await(started).ok);
    QCOMPARE(m_hub->state(), HubConnection::State::Connected);
  }

  void handshakeError() {
    build();
    const HubResult result =
        await(startWith(rec({{"error", "Requested protocol 'json' is not available."}})));
    QVERIFY(!result.ok);
    QVERIFY(result.error.startsWith("Server returned handshake error: Requested protocol"));
    QCOMPARE(m_hub->state(), HubConnection::State::Disconnected);
    // The connection may delete the transport or merely abort it; a null guarded pointer means it
    // was deleted.
    QVERIFY(current() == nullptr || current()->aborted);
  }

  void splitAndJoinedFrames() {
    build();
    QStringList seen;
    m_hub->on("NewMessage", [&](const QJsonArray& a) { seen << a.at(0).toObject().value("id").toString(); });
    // The handshake answer and the first event share a frame.
    QVERIFY(await(startWith(handshakeOk + invocationRecord("NewMessage", {QJsonObject{{"id", "1"}}}))).ok);
    QCOMPARE(seen, QStringList{"1"});

    const QByteArray two = invocationRecord("NewMessage", {QJsonObject{{"id", "2"}}});
    const QByteArray three = invocationRecord("NewMessage", {QJsonObject{{"id", "3 ğ"}}});
    const QByteArray four = invocationRecord("NewMessage", {QJsonObject{{"id", "4"}}});
    // Two records and the start of a third in one frame, the rest of the third in the next.
    current()->serve(two + three.left(12));
    QCOMPARE(seen, (QStringList{"1", "2"}));
    // Bytes 12 to 31 of the third record, without a separator. They have to be added to the 12
    // bytes already held, and nothing can be delivered until the next frame ends the record.
    current()->serve(three.mid(12, 20));
    current()->serve(three.mid(32) + four);
    QCOMPARE(seen, (QStringList{"1", "2", "3 ğ", "4"}));
  }

  void completionsAndErrors() {
    build();
    QVERIFY(await(startWith(handshakeOk)).ok);
    auto ok = m_hub->invoke("JoinChannel", {"c-1"});
    auto failing = m_hub->invoke("JoinServer", {"s-1"});
    // Three records are expected: the handshake request at 0, JoinChannel at 1 and JoinServer at
    // 2.
    const QList<QJsonObject> sent = current()->records();
    QCOMPARE(sent.size(), 3);
    const QString okId = sent.at(1).value("invocationId").toString();
    const QString failingId = sent.at(2).value("invocationId").toString();
    // Completions are matched to calls by id alone, so two open calls must not share one.
    QVERIFY(!okId.isEmpty() && okId != failingId);
    QCOMPARE(sent.at(2).value("target").toString(), QStringLiteral("JoinServer"));

    // Answers out of order; an answer for an id nobody waits for is ignored.
    current()->serve(rec({{"type", 3}, {"invocationId", failingId}, {"error", "Not a member."}}) +
                     rec({{"type", 3}, {"invocationId", "999"}, {"result", 1}}) +
                     rec({{"type", 3}, {"invocationId", okId}, {"result", 42}}));
    const HubResult failed = await(failing);
    QVERIFY(!failed.ok);
    QCOMPARE(failed.error, QStringLiteral("Not a member."));
    const HubResult succeeded = await(ok);
    QVERIFY(succeeded.ok);
    QCOMPARE(succeeded.result.toInt(), 42);
    // An error in a completion fails that one call and leaves the connection up.
    QCOMPARE(m_hub->state(), HubConnection::State::Connected);
  }

  void unknownMessagesAreIgnored() {
    build();
    int events = 0;
    m_hub->on("PresenceChanged", [&](const QJsonArray&) { ++events; });
    QVERIFY(await(startWith(handshakeOk)).ok);
    // In order: an unknown type, a type 2 record, a ping, an event without a handler, and text
    // that is not JSON. The event at the end proves that none of them stops the records behind it
    // in the same frame.
    current()->serve(rec({{"type", 42}, {"whatever", true}}) + rec({{"type", 2}, {"invocationId", "1"}}) +
                     rec({{"type", 6}}) + invocationRecord("SomethingNew", {1, 2}) +
                     QByteArray("not json\x1e") + invocationRecord("PresenceChanged", {QJsonObject{}}));
    QCOMPARE(events, 1);
    QCOMPARE(m_hub->state(), HubConnection::State::Connected);
    auto ping = m_hub->invoke("Ping");
    // No event loop runs since invoke(), so no keep-alive ping can slip in and the last record
    // sent is this call.
    current()->serve(rec({{"type", 3}, {"invocationId", current()->records().last().value("invocationId")}}));
    QVERIFY(await(ping).ok);
  }

  void keepAlivePings() {
    HubConnection::Options options;
    options.keepAliveIntervalMs = 30;
    build(options);
    QVERIFY(await(startWith(handshakeOk)).ok);
    // Two pings show that the timer repeats and does not fire just once. The comparison is on the
    // whole object, so a ping must carry nothing but its type.
    QTRY_VERIFY(current()->records().count(QJsonObject{{"type", 6}}) >= 2);
  }

  void closeWithAllowReconnectReconnects() {
    HubConnection::Options options;
    options.reconnectDelaysMs = {0, 10};
    build(options);
    QSignalSpy reconnecting(m_hub.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(m_hub.get(), &HubConnection::reconnected);
    QSignalSpy closed(m_hub.get(), &HubConnection::closed);
    QVERIFY(await(startWith(handshakeOk)).ok);
    auto pending = m_hub->invoke("Ping");

    // Type 7 is a close record. Its allowReconnect flag sends the connection into the retry path
    // instead of ending it.
    current()->serve(rec({{"type", 7}, {"error", "Server is restarting."}, {"allowReconnect", true}}));
    QCOMPARE(reconnecting.size(), 1);
    QVERIFY(reconnecting.first().at(0).toString().contains("Server is restarting."));
    QCOMPARE(m_hub->state(), HubConnection::State::Reconnecting);
    QVERIFY(!await(pending).ok); // in-flight invocations fail rather than hang
    QVERIFY(!m_transports.first() || m_transports.first()->aborted);

    QTRY_COMPARE(m_transports.size(), 2);
    // A retry goes through the whole handshake again on the new transport; reconnected is emitted
    // only after the service's answer.
    Q_EMIT current()->opened();
    current()->serve(handshakeOk);
    QCOMPARE(reconnected.size(), 1);
    QCOMPARE(m_hub->state(), HubConnection::State::Connected);
    QVERIFY(closed.isEmpty());
  }

  void closeWithoutAllowReconnectCloses() {
    HubConnection::Options options;
    // A retry is configured on purpose, so that only the missing allowReconnect can be what
    // prevents it.
    options.reconnectDelaysMs = {0};
    build(options);
    QSignalSpy reconnecting(m_hub.get(), &HubConnection::reconnecting);
    QSignalSpy closed(m_hub.get(), &HubConnection::closed);
    QVERIFY(await(startWith(handshakeOk)).ok);
    current()->serve(rec({{"type", 7}, {"error", "Access revoked."}}));
    QCOMPARE(closed.size(), 1);
    QVERIFY(closed.first().at(0).toString().contains("Access revoked."));
    QCOMPARE(m_hub->state(), HubConnection::State::Disconnected);
    // A retry with delay 0 would show up within this wait if one had been scheduled.
    QTest::qWait(50);
    QVERIFY(reconnecting.isEmpty());
    QCOMPARE(m_transports.size(), 1);
  }

  void failedRetriesEndClosed() {
    HubConnection::Options options;
    options.reconnectDelaysMs = {0, 5, 5};
    build(options);
    QSignalSpy closed(m_hub.get(), &HubConnection::closed);
    QVERIFY(await(startWith(handshakeOk)).ok);
    Q_EMIT current()->lost("connection reset");
    QCOMPARE(m_hub->state(), HubConnection::State::Reconnecting);
    // Losing the first transport starts retry one on transport 2. Each pass waits for the new
    // transport before dropping it, since current() would otherwise still be the old one.
    // Transports 2, 3 and 4 use up the three delays.
    for (int attempt = 2; attempt <= 4; ++attempt) {
      QTRY_COMPARE(m_transports.size(), attempt);
      Q_EMIT current()->lost("connection refused");
    }
    // One closed signal for the whole sequence, not one per failed retry.
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(m_hub->state(), HubConnection::State::Disconnected);
    QCOMPARE(m_transports.size(), 4); // the first and one per retry
  }
};

QTEST_GUILESS_MAIN(HubFakeTransportTest)
#include "tst_hub_fake_transport.moc"
