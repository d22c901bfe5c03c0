// Grouping, the unread marking with its divider, and how a message's text splits into pills and links.
#include "core/content/MessageContent.h"
#include "timeline/ChannelTimeline.h"
#include "timeline/TimelineMarks.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::timeline;
using Kind = ContentSegment::Kind;

namespace {

Message msg(const QString& id, const QString& author, const QString& createdAt) {
  Message m;
  m.id = id;
  m.authorId = author;
  m.createdAt = createdAt;
  return m;
}

// Rows as "H" (header) / "C" (continuation), "*" for unread-recent and "|" before a divider.
QString describe(const QList<Message>& messages, const UnreadInputs& inputs) {
  QStringList rows;
  for (int i = 0; i < messages.size(); ++i) {
    const RowMarks m = marksAt(messages, i, inputs);
    rows << QString(m.divider ? "|" : "") + (m.header ? "H" : "C") + (m.unreadRecent ? "*" : "");
  }
  return rows.join(' ');
}

const QString uuidA = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString uuidB = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");

QString kinds(const QList<ContentSegment>& segments) {
  QStringList out;
  for (const auto& s : segments) {
    switch (s.kind) {
    case Kind::Text:
      out << "T:" + s.text;
      break;
    case Kind::UserMention:
      out << "U:" + s.id;
      break;
    case Kind::RoleMention:
      out << "R:" + s.id;
      break;
    case Kind::Link:
      out << "L:" + s.url;
      break;
    case Kind::Broadcast:
      out << "B:" + s.text;
      break;
    }
  }
  return out.join(QStringLiteral(" ¦ "));
}

} // namespace

class TimelineLogicTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void marks_data() {
    QTest::addColumn<QList<Message>>("messages");
    QTest::addColumn<QString>("firstUnreadId");
    QTest::addColumn<QString>("firstUnreadAt");
    QTest::addColumn<QString>("joinedAt");
    QTest::addColumn<QString>("expected");

    const QString t0 = "2026-03-01T10:00:00.000Z";
    QTest::newRow("300 s apart stay grouped")
        << QList<Message>{msg("1", "ann", t0), msg("2", "ann", "2026-03-01T10:05:00.000Z")} << ""
        << ""
        << ""
        << "H C";
    QTest::newRow("301 s apart start a header")
        << QList<Message>{msg("1", "ann", t0), msg("2", "ann", "2026-03-01T10:05:01.000Z")} << ""
        << ""
        << ""
        << "H H";
    QTest::newRow("300.001 s is more than 300 s")
        << QList<Message>{msg("1", "ann", t0), msg("2", "ann", "2026-03-01T10:05:00.001Z")} << ""
        << ""
        << ""
        << "H H";
    QTest::newRow("another author in between")
        << QList<Message>{msg("1", "ann", t0), msg("2", "bob", "2026-03-01T10:00:10Z"),
                          msg("3", "ann", "2026-03-01T10:00:20Z")}
        << ""
        << ""
        << ""
        << "H H H";
    QTest::newRow("own message inside the unread run starts a new divider")
        << QList<Message>{msg("0", "bob", "2026-03-01T09:00:00Z"), msg("A", "bob", "2026-03-01T10:01:00Z"),
                          msg("B", "me", "2026-03-01T10:02:00Z"), msg("C", "bob", "2026-03-01T10:03:00Z"),
                          msg("D", "bob", "2026-03-01T10:03:30Z")}
        << "" << t0 << ""
        << "H |H* H |H* C*";
    QTest::newRow("first unread id marks even without a time")
        << QList<Message>{msg("1", "bob", t0), msg("2", "bob", "2026-03-01T10:00:05Z")} << "2"
        << ""
        << ""
        << "H |C*";
    QTest::newRow("first row unread carries a divider")
        << QList<Message>{msg("1", "bob", "2026-03-01T10:00:05Z")} << "" << t0 << ""
        << "|H*";
    QTest::newRow("written before joining is never unread, even as the first unread id")
        << QList<Message>{msg("1", "bob", "2026-03-01T09:00:00Z"), msg("2", "bob", "2026-03-01T11:00:00Z")}
        << "1"
        << "" << t0 << "H H";
    QTest::newRow("after joining counts") << QList<Message>{msg("1", "bob", "2026-03-01T10:30:00Z")} << "1"
                                          << "" << t0 << "|H*";
    QTest::newRow("unparsable created time is never unread and heads its row")
        << QList<Message>{msg("1", "bob", t0), msg("2", "bob", "yesterday")} << "2"
        << "2026-01-01T00:00:00Z"
        << ""
        << "|H* H";
    QTest::newRow("unparsable marker times are ignored") << QList<Message>{msg("1", "bob", t0)} << ""
                                                         << "soon"
                                                         << "never"
                                                         << "H";
    QTest::newRow("unparsable join time is ignored") << QList<Message>{msg("1", "bob", t0)} << "1"
                                                     << ""
                                                     << "never"
                                                     << "|H*";
    QTest::newRow("own messages are never unread") << QList<Message>{msg("1", "me", t0)} << "1"
                                                   << ""
                                                   << ""
                                                   << "H";
  }
  void marks() {
    QFETCH(QList<Message>, messages);
    QFETCH(QString, firstUnreadId);
    QFETCH(QString, firstUnreadAt);
    QFETCH(QString, joinedAt);
    QFETCH(QString, expected);
    UnreadInputs inputs;
    inputs.userId = "me";
    if (!firstUnreadId.isEmpty())
      inputs.firstUnreadMessageId = firstUnreadId;
    if (!firstUnreadAt.isEmpty())
      inputs.firstUnreadAt = firstUnreadAt;
    if (!joinedAt.isEmpty())
      inputs.joinedAt = joinedAt;
    QCOMPARE(describe(messages, inputs), expected);
  }

  void content_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user and role mention") << "hi <@" + uuidA + "> and <@&" + uuidB + ">!"
                                           << "T:hi  ¦ U:" + uuidA + " ¦ T: and  ¦ R:" + uuidB + " ¦ T:!";
    QTest::newRow("35-character id is text") << "<@" + uuidA.left(35) + ">"
                                             << "T:<@" + uuidA.left(35) + ">";
    QTest::newRow("37-character id is text") << "<@" + uuidA + "0>"
                                             << "T:<@" + uuidA + "0>";
    QTest::newRow("id with a letter outside hex is text") << "<@" + QString(uuidA).replace(0, 1, "g") + ">"
                                                          << "T:<@" + QString(uuidA).replace(0, 1, "g") + ">";
    QTest::newRow("full stop after a link") << "see https://example.com/a."
                                            << "T:see  ¦ L:https://example.com/a ¦ T:.";
    QTest::newRow("balanced parentheses kept") << "https://en.example.org/wiki/Foo_(bar) ok"
                                               << "L:https://en.example.org/wiki/Foo_(bar) ¦ T: ok";
    QTest::newRow("link inside parentheses") << "(https://example.com/x)"
                                             << "T:( ¦ L:https://example.com/x ¦ T:)";
    QTest::newRow("punctuation then parenthesis") << "(at https://example.com)?!"
                                                  << "T:(at  ¦ L:https://example.com ¦ T:)?!";
    QTest::newRow("capital scheme") << "HTTPS://Example.com"
                                    << "L:HTTPS://Example.com";
    QTest::newRow("other schemes stay text") << "ftp://example.com javascript:alert(1)"
                                             << "T:ftp://example.com javascript:alert(1)";
    QTest::newRow("link stops at <") << "https://a.example<b"
                                     << "L:https://a.example ¦ T:<b";
    QTest::newRow("no host stays text") << "http://."
                                        << "T:http://.";
    QTest::newRow("glued to a word is not a link") << "xhttps://example.com"
                                                   << "T:xhttps://example.com";
    QTest::newRow("broadcast words") << "@everyone hi @here"
                                     << "B:@everyone ¦ T: hi  ¦ B:@here";
    QTest::newRow("capitals with exclamation") << "HEY @EVERYONE!"
                                               << "T:HEY  ¦ B:@EVERYONE ¦ T:!";
    QTest::newRow("after a letter is not a pill") << "mail@everyone.example"
                                                  << "T:mail@everyone.example";
    QTest::newRow("after a digit, underscore or @") << "1@here _@here @@here"
                                                    << "T:1@here _@here @@here";
    QTest::newRow("followed by a word character") << "@everyones @here_x @here2"
                                                  << "T:@everyones @here_x @here2";
    QTest::newRow("after punctuation and line break") << "(@here)\n@everyone"
                                                      << "T:( ¦ B:@here ¦ T:)\n ¦ B:@everyone";
    QTest::newRow("mention token is not a broadcast") << "<@" + uuidA + ">@here"
                                                      << "U:" + uuidA + " ¦ B:@here";
  }
  void content() {
    QFETCH(QString, content);
    QFETCH(QString, expected);
    QCOMPARE(kinds(parseContent(content)), expected);
  }

  // Links and broadcasts take the theme's colours; only valid colours reach the markup.
  void contentHtmlTakesTheThemeColours() {
    ChannelTimeline timeline;
    const QString content = QStringLiteral("see https://example.com/a now @here");
    QVERIFY(!timeline.contentHtml(content).contains("color:"));
    QSignalSpy changed(&timeline, &ChannelTimeline::contentChanged);
    timeline.setContentColors(
        {{"link", "#8ab4ff"}, {"broadcast", "#f5d48a"}, {"broadcastSurface", "#4a3d1c"}});
    QCOMPARE(changed.count(), 1);
    const QString html = timeline.contentHtml(content);
    QVERIFY2(
        html.contains("<a href=\"https://example.com/a\" style=\"color:#8ab4ff;\">https://example.com/a</a>"),
        qPrintable(html));
    QVERIFY2(html.contains("<span style=\"color:#f5d48a; background-color:#4a3d1c;\">@here</span>"),
             qPrintable(html));

    timeline.setContentColors({{"link", "red;\" onclick=\"x"}});
    QVERIFY2(timeline.contentHtml(content).contains("<a href=\"https://example.com/a\" style=\"\">"),
             qPrintable(timeline.contentHtml(content)));
    QVERIFY(!timeline.contentHtml(content).contains("onclick"));
  }

  void mentionsOffKeepTokens() {
    QCOMPARE(kinds(parseContent("<@" + uuidA + ">", false)), "T:<@" + uuidA + ">");
  }

  void plainTextAndReplyPreview() {
    const MentionLabeler label = [](Kind kind, const QString& id) -> std::optional<QString> {
      if (kind == Kind::UserMention && id == uuidA)
        return QStringLiteral("Ada");
      return std::nullopt;
    };
    QCOMPARE(
        decodePlainText("hi <@" + uuidA + "> <@" + uuidB + "> <@&" + uuidB + ">", label, "mention", "role"),
        QStringLiteral("hi @Ada @mention @role"));
    QCOMPARE(replyPreviewText("  a\n\n b\t c  "), QStringLiteral("a b c"));
    QCOMPARE(replyPreviewText(QString(100, 'x')).size(), 72);
  }

  void fileSizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
  }
  void fileSizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(formatFileSize(bytes), shown);
  }

  void hostWithoutWww() {
    QCOMPARE(displayHost("https://www.example.com/a"), QStringLiteral("example.com"));
    QCOMPARE(displayHost("https://docs.example.com"), QStringLiteral("docs.example.com"));
  }
};

QTEST_GUILESS_MAIN(TimelineLogicTest)
#include "tst_timeline_logic.moc"
