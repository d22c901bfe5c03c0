// Links handed from a second process to the running one over the per-user local socket.
#include "host/LinkForwarding.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

using namespace murmela::host;

namespace {
// The second process blocks while it waits for the answer, so it runs off the receiver's thread.
std::future<ForwardOutcome> forwardInBackground(const QString& socket, const QStringList& links) {
  // The explicit async policy makes sure a thread starts at once. With the default policy the call
  // could be deferred, wait_for would then never report ready, and awaitOutcome would loop
  // forever. Both arguments are captured by value because callers pass temporaries.
  return std::async(std::launch::async, [socket, links] { return forwardLinks(socket, links, 2000); });
}

// Polls with a zero timeout and lets qWait run the event loop in between, since the receiver lives
// on this thread and can only accept and answer from that loop. Calling get() straight away would
// block it.
ForwardOutcome awaitOutcome(std::future<ForwardOutcome> future) {
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QTest::qWait(10);
  return future.get();
}

// Sends raw bytes as a misbehaving peer would and returns what the receiver answered.
QByteArray sendRaw(const QString& socketName, const QByteArray& bytes) {
  QLocalSocket socket;
  socket.connectToServer(socketName);
  // The system completes the connection for a listening socket before the receiver accepts it, so
  // this blocking wait does not need the receiver's event loop.
  if (!socket.waitForConnected(1000))
    return "no connection";
  socket.write(bytes);
  socket.flush();
  QByteArray answer;
  (void)QTest::qWaitFor(
      [&] {
        // The answer may arrive in pieces, so it is collected until a newline ends it or the
        // receiver hangs up.
        answer += socket.readAll();
        return answer.endsWith('\n') || socket.state() == QLocalSocket::UnconnectedState;
      },
      5000);
  // Picks up bytes that came in with the disconnect. A receiver that hangs up without a word
  // yields an empty array, which differs from "no connection".
  return answer + socket.readAll();
}
} // namespace

class HostLinksTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void wellFormed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("invite") << "murmela://invite/lounge-demo" << true;
    QTest::newRow("auth") << "murmela://auth?code=abc&invite=x" << true;
    QTest::newRow("scheme letter case") << "MURMELA:auth?code=1" << true;
    QTest::newRow("other scheme") << "https://example.com/invite/x" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // The scheme must match as a whole: "murmelax" starts with "murmela", so a bare prefix
    // comparison would let it through.
    QTest::newRow("scheme prefix only") << "murmelax://invite/a" << false;
    QTest::newRow("a flag") << "--hidden" << false;
    QTest::newRow("control character") << "murmela://invite/a\nb" << false;
    QTest::newRow("blank inside") << "murmela://inv ite/a" << false;
    // 17 characters of prefix and 3000 of filler make 3017, with nothing but the length to object
    // to.
    QTest::newRow("too long") << "murmela://invite/" + QString(3000, QLatin1Char('a')) << false;
    QTest::newRow("empty") << "" << false;
  }
  void wellFormed() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(isWellFormedLink(text), accepted);
  }

  void linksReachTheRunningInstance() {
    QTemporaryDir dir;
    const QString name = dir.filePath("links");
    // Nothing listens in the fresh directory yet, so the sender must report that instead of
    // failing in some other way.
    QCOMPARE(awaitOutcome(forwardInBackground(name, {"murmela://invite/x"})), ForwardOutcome::NoInstance);

    LinkReceiver receiver(name);
    QVERIFY(receiver.listen());
    QSignalSpy received(&receiver, &LinkReceiver::linksReceived);
    const QStringList links{"murmela://invite/lounge-demo", "murmela://auth?code=h"};
    QCOMPARE(awaitOutcome(forwardInBackground(name, links)), ForwardOutcome::Delivered);
    // Both links travel in one message and come out as one signal, in their order. The count is
    // compared without waiting, so the signal must precede the sender's outcome.
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), links);

    // A second receiver on the same name keeps out of the running one's way.
    LinkReceiver second(name);
    QVERIFY(!second.listen());
    QCOMPARE(awaitOutcome(forwardInBackground(name, {"murmela://invite/y"})), ForwardOutcome::Delivered);
    // The count rises on the first receiver, which shows that the failed listen() left its socket
    // in place.
    QCOMPARE(received.size(), 2);
  }

  void anythingButWellFormedLinksIsRefused_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("not json") << QByteArray("murmela://invite/x\n");
    QTest::newRow("object") << QByteArray("{\"links\":[\"murmela://invite/x\"]}\n");
    QTest::newRow("empty list") << QByteArray("[]\n");
    QTest::newRow("number") << QByteArray("[1]\n");
    // One bad entry refuses the whole list; the good link beside it is not passed on.
    QTest::newRow("one foreign link") << QByteArray("[\"murmela://invite/x\",\"https://evil.example/\"]\n");
    // Twenty repeated links and a last one without a comma make 21 entries of valid JSON, so only
    // their number is wrong.
    QTest::newRow("too many") << "[" + QByteArray("\"murmela://invite/x\",").repeated(20) +
                                     "\"murmela://a\"]\n";
  }
  void anythingButWellFormedLinksIsRefused() {
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    LinkReceiver receiver(dir.filePath("links"));
    QVERIFY(receiver.listen());
    QSignalSpy received(&receiver, &LinkReceiver::linksReceived);
    QCOMPARE(sendRaw(receiver.socketName(), message), QByteArray("refused\n"));
    QCOMPARE(received.size(), 0);
  }

  void anEndlessMessageIsCutOff() {
    QTemporaryDir dir;
    LinkReceiver receiver(dir.filePath("links"));
    QVERIFY(receiver.listen());
    QSignalSpy received(&receiver, &LinkReceiver::linksReceived);
    // Ten bytes over the limit and no newline: the message never completes, so the receiver hangs
    // up without even sending "refused".
    const QByteArray answer =
        sendRaw(receiver.socketName(), QByteArray(LinkReceiver::maxMessageBytes + 10, 'a'));
    QVERIFY(answer.isEmpty());
    QCOMPARE(received.size(), 0);
  }

  void aStaleSocketIsTakenOver() {
    QTemporaryDir dir;
    const QString name = dir.filePath("links");
    {
      // A receiver that went away without cleaning up leaves its socket file behind.
      QFile stale(name);
      // A plain file is enough to occupy the name. Unlike a live receiver's socket, nobody answers
      // behind it, so listen() must replace it.
      QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    LinkReceiver receiver(name);
    QVERIFY(receiver.listen());
    QSignalSpy received(&receiver, &LinkReceiver::linksReceived);
    QCOMPARE(awaitOutcome(forwardInBackground(name, {"murmela://invite/z"})), ForwardOutcome::Delivered);
    QCOMPARE(received.size(), 1);
  }
};

QTEST_GUILESS_MAIN(HostLinksTest)
#include "tst_host_links.moc"
