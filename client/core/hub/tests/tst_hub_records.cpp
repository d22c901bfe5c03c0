/*
 * Checks how bytes become records and how messages become bytes, without any connection.
 * RecordReader keeps an unfinished tail between calls to feed(), so the table in framing_data()
 * lists frames in arrival order with the records they must yield. The encoders are checked against
 * exact bytes or by parsing their output again.
 */
#include "core/hub/HubProtocol.h"

#include <QJsonDocument>
#include <QtTest>

using namespace murmela::hub;

class HubRecordsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each row gives the frames to feed, the records expected from all of them together, and whether
  // bytes without a separator remain at the end.
  void framing_data() {
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<bool>("partialLeft");
    const QByteArray a = R"({"type":6})",
                     b = R"({"type":1,"target":"NewMessage","arguments":[{"content":"x"}]})";
    QTest::newRow("one per frame") << QList<QByteArray>{a + '\x1e', b + '\x1e'} << QList<QByteArray>{a, b}
                                   << false;
    QTest::newRow("two in one frame")
        << QList<QByteArray>{a + '\x1e' + b + '\x1e'} << QList<QByteArray>{a, b} << false;
    // Cut into bytes 0 to 9, 10 to 29 and the rest, so the middle frame neither begins nor ends a
    // record.
    QTest::newRow("split across frames")
        << QList<QByteArray>{b.left(10), b.mid(10, 20), b.mid(30) + '\x1e'} << QList<QByteArray>{b} << false;
    QTest::newRow("one and a half") << QList<QByteArray>{a + '\x1e' + b.left(5)} << QList<QByteArray>{a}
                                    << true;
    QTest::newRow("separator alone finishes")
        << QList<QByteArray>{a, QByteArray(1, '\x1e')} << QList<QByteArray>{a} << false;
    QTest::newRow("empty records skipped")
        << QList<QByteArray>{QByteArray("\x1e\x1e") + a + '\x1e'} << QList<QByteArray>{a} << false;
    // The bytes c5 9f form one UTF-8 character and arrive in different frames. Decoding each frame
    // on its own would damage it, so bytes have to be joined before they are decoded.
    QTest::newRow("multi-byte text split")
        << QList<QByteArray>{QByteArray("{\"c\":\"\xc5"), QByteArray("\x9f\"}\x1e")}
        << QList<QByteArray>{QByteArray("{\"c\":\"\xc5\x9f\"}")} << false;
  }
  void framing() {
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<QByteArray>, records);
    QFETCH(bool, partialLeft);
    RecordReader reader;
    QList<QByteArray> got;
    for (const QByteArray& frame : frames)
      got << reader.feed(frame);
    QCOMPARE(got, records);
    QCOMPARE(reader.hasPartialRecord(), partialLeft);
  }

  void keptEmptyRecords() {
    // The service keeps them to refuse them; the split is otherwise the same.
    RecordReader reader(RecordReader::EmptyRecords::Keep);
    // The leading separator and the doubled one each yield an empty record; in the default mode
    // only {} would come out. The tail after the last separator waits for the next feed.
    QCOMPARE(reader.feed("\x1e{}\x1e\x1e{\"a\""), (QList<QByteArray>{"", "{}", ""}));
    QVERIFY(reader.hasPartialRecord());
    QCOMPARE(reader.feed(":1}\x1e"), QList<QByteArray>{"{\"a\":1}"});
  }

  void encodedMessages() {
    QCOMPARE(protocol::handshakeRequest(), QByteArray("{\"protocol\":\"json\",\"version\":1}\x1e"));
    QCOMPARE(protocol::ping(), QByteArray("{\"type\":6}\x1e"));
    const QByteArray invocation = protocol::invocation("JoinChannel", {"c-1"}, "7");
    QVERIFY(invocation.endsWith('\x1e'));
    // The last byte is the separator, which is not JSON and has to go before parsing.
    const QJsonObject parsed = QJsonDocument::fromJson(invocation.chopped(1)).object();
    QCOMPARE(parsed.value("type").toInt(), 1);
    QCOMPARE(parsed.value("target").toString(), QStringLiteral("JoinChannel"));
    QCOMPARE(parsed.value("invocationId").toString(), QStringLiteral("7"));
    QCOMPARE(parsed.value("arguments").toArray(), QJsonArray({"c-1"}));
    // A message sent without waiting for an answer carries no invocation id.
    QVERIFY(!QJsonDocument::fromJson(protocol::invocation("Ping", {}).chopped(1))
                 .object()
                 .contains("invocationId"));
  }
};

QTEST_GUILESS_MAIN(HubRecordsTest)
#include "tst_hub_records.moc"
