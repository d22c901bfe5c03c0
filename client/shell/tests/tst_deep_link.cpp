// Which codes a "murmela:" link carries.
#include "shell/DeepLink.h"

#include <QtTest>

using namespace murmela;

// Checks the link parser with a table of single links and one test for lists. Qt Test runs parse()
// once per row of parse_data(), matching the two by name. Each row gives a link and the two codes
// expected from it, so a new case needs only a new row.
class TestDeepLink : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void parse_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("handoff"); // empty: none
    QTest::addColumn<QString>("invite");

    QTest::newRow("invite") << "murmela://invite/abc"
                            << ""
                            << "abc";
    // Repeated slashes before the code are dropped, so "///abc" gives "abc" and not "//abc".
    QTest::newRow("invite, extra slashes") << "murmela://invite///abc"
                                           << ""
                                           << "abc";
    // Trimming has to follow decoding: "%20abc%20" first becomes " abc " and then "abc".
    QTest::newRow("invite, encoded blanks trimmed") << "murmela://invite/%20abc%20"
                                                    << ""
                                                    << "abc";
    QTest::newRow("invite, query ignored") << "murmela://invite/abc?x=1"
                                           << ""
                                           << "abc";
    QTest::newRow("invite, empty path") << "murmela://invite/"
                                        << ""
                                        << "";
    QTest::newRow("invite, no path") << "murmela://invite"
                                     << ""
                                     << "";
    QTest::newRow("auth, both") << "murmela://auth?code=H1&invite=I1"
                                << "H1"
                                << "I1";
    QTest::newRow("auth, handoff only") << "murmela://auth?code=H1"
                                        << "H1"
                                        << "";
    QTest::newRow("auth, invite only") << "murmela://auth/?invite=I1"
                                       << ""
                                       << "I1";
    // A value of only blanks is no code: "%20%20" decodes to two spaces and trims to nothing, just
    // like the empty invite value.
    QTest::newRow("auth, blank code") << "murmela://auth?code=%20%20&invite="
                                      << ""
                                      << "";
    // The query must be split before its values are decoded. Decoding first would turn "%26" into
    // a separator and cut the value to "a+b".
    QTest::newRow("auth, encoded value") << "murmela://auth?code=a%2Bb%26c"
                                         << "a+b&c"
                                         << "";
    QTest::newRow("scheme letter case") << "MURMELA://invite/abc"
                                        << ""
                                        << "abc";
    QTest::newRow("surrounding blanks") << "  murmela://invite/abc\n"
                                        << ""
                                        << "abc";
    QTest::newRow("other scheme") << "https://invite/abc"
                                  << ""
                                  << "";
    // The host decides what is read, so a `code` parameter under any host but auth yields nothing.
    QTest::newRow("other host") << "murmela://settings/abc?code=H"
                                << ""
                                << "";
    // Without "//" the word invite is part of the path and not the host, so the link names no
    // known target.
    QTest::newRow("no authority") << "murmela:invite/abc"
                                  << ""
                                  << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("not a link") << "lounge-demo"
                                << ""
                                << "";
    // A blank inside the host makes the URL invalid, and an invalid link gives no codes.
    QTest::newRow("unparseable") << "murmela://inv ite/abc"
                                 << ""
                                 << "";
  }
  void parse() {
    QFETCH(QString, link);
    QFETCH(QString, handoff);
    QFETCH(QString, invite);
    const DeepLinkCodes codes = parseDeepLink(link);
    QCOMPARE(codes.handoffCode.value_or(QString()), handoff);
    QCOMPARE(codes.inviteCode.value_or(QString()), invite);
    // The comparisons above cannot tell a missing code from one that is present but empty, as
    // value_or() maps both to an empty string. These two lines require a code without text to be
    // absent.
    QCOMPARE(codes.handoffCode.has_value(), !handoff.isEmpty());
    QCOMPARE(codes.inviteCode.has_value(), !invite.isEmpty());
  }

  void firstLinkWithACodeWins() {
    const DeepLinkCodes codes = parseDeepLinks(
        {QStringLiteral("https://example.com/invite/x"), QStringLiteral("murmela://settings"),
         QStringLiteral("murmela://invite/first"), QStringLiteral("murmela://auth?code=later")});
    // The first two links carry no code and are passed over, and the third gives "first". The
    // handoff code stays unset, which shows that "later" from the fourth link is not merged in.
    QCOMPARE(codes, (DeepLinkCodes{std::nullopt, QStringLiteral("first")}));
    QVERIFY(parseDeepLinks({}).isEmpty());
    // A list whose only link has no code gives the same empty result as an empty list.
    QVERIFY(parseDeepLinks({QStringLiteral("murmela://invite/")}).isEmpty());
  }
};

// Parsing needs no window, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestDeepLink)
#include "tst_deep_link.moc"
