// The reaction list worked out on the client when the service answers a toggle without one, the names
// used in labels, and the poll card's shares and leading marks.
#include "reactions/PollMath.h"
#include "reactions/ReactionLists.h"

#include <QtTest>

// Lets both types be used as data table columns, which QFETCH reads back through the meta-type
// system. The macro specializes a Qt template, so it stands outside the project's namespaces.
Q_DECLARE_METATYPE(murmela::ReactionEmoji)
Q_DECLARE_METATYPE(QList<murmela::Reaction>)

using namespace murmela;
using namespace murmela::reactions;

namespace {

// The key is the bare emoji, the same text a request for it carries.
Reaction unicode(const QString& emoji, int count, bool mine) {
  Reaction r;
  r.key = emoji;
  r.kind = QStringLiteral("unicode");
  r.unicodeEmoji = emoji;
  r.count = count;
  r.reactedByCurrentUser = mine;
  return r;
}

// The key is the custom emoji's id, while describe prints its name: "c1" shows up as "party" in
// the expected texts.
Reaction custom(const QString& id, const QString& name, int count, bool mine) {
  Reaction r;
  r.key = id;
  r.kind = QStringLiteral("custom");
  r.customEmoji = CustomEmojiRef{id, name, "https://cdn.example/" + name + ".png"};
  r.count = count;
  r.reactedByCurrentUser = mine;
  return r;
}

ReactionEmoji emojiRequest(const QString& emoji) {
  ReactionEmoji r;
  r.unicodeEmoji = emoji;
  return r;
}

ReactionEmoji customRequest(const QString& id) {
  ReactionEmoji r;
  r.customEmojiId = id;
  return r;
}

// "👍2*" is 👍 with count 2 that the user reacted with; custom ones are written by their name.
QString describe(const QList<Reaction>& list) {
  QStringList parts;
  for (const Reaction& r : list)
    parts << reactionName(r) + QString::number(r.count) + (r.reactedByCurrentUser ? "*" : "");
  return parts.join(' ');
}

// Option ids are the positions "0", "1" and so on; only the counts and the closed flag vary
// between the rows.
Poll poll(const QList<int>& counts, bool closed) {
  Poll p;
  p.isClosed = closed;
  for (int i = 0; i < counts.size(); ++i)
    p.options.append(PollOption{QString::number(i), "Option " + QString::number(i), counts.at(i), false});
  return p;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row,
// so the two must be renamed together.
class ReactionListsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void localComputation_data() {
    QTest::addColumn<QList<Reaction>>("before");
    QTest::addColumn<ReactionEmoji>("request");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("after");
    // Shared start of most rows; describe writes it as "👍2 🎉1* party3*".
    const QList<Reaction> list{unicode("👍", 2, false), unicode("🎉", 1, true), custom("c1", "party", 3, true)};
    QTest::newRow("add to another's reaction") << list << emojiRequest("👍") << false << "👍3* 🎉1* party3*";
    // A repeated add must not count the user twice: 🎉 stays at 1.
    QTest::newRow("add where the user already reacted")
        << list << emojiRequest("🎉") << false << "👍2 🎉1* party3*";
    // 1 - 1 = 0, and an entry at zero leaves the list.
    QTest::newRow("remove the last one drops the pill") << list << emojiRequest("🎉") << true << "👍2 party3*";
    QTest::newRow("remove from a shared reaction") << list << customRequest("c1") << true << "👍2 🎉1* party2";
    QTest::newRow("add a new emoji appends it") << list << emojiRequest("🔥") << false << "👍2 🎉1* party3* 🔥1*";
    QTest::newRow("remove an emoji not listed") << list << emojiRequest("🔥") << true << "👍2 🎉1* party3*";
    // The key and the emoji are both 🔥, so this fails if entries are matched by key without
    // looking at their kind.
    QTest::newRow("a unicode request leaves a custom one with that key alone")
        << QList<Reaction>{custom("🔥", "fire", 1, true)} << emojiRequest("🔥") << true << "fire1*";
    // Starts from 0 with the user's mark set. An entry left at -1 would print as "👍-1" instead of
    // the empty text expected here.
    QTest::newRow("a count never goes below zero")
        << QList<Reaction>{unicode("👍", 0, true)} << emojiRequest("👍") << true << "";
    QTest::newRow("neither id nor emoji changes nothing")
        << list << ReactionEmoji{} << false << "👍2 🎉1* party3*";
  }
  void localComputation() {
    QFETCH(QList<Reaction>, before);
    QFETCH(ReactionEmoji, request);
    QFETCH(bool, remove);
    QFETCH(QString, after);
    QCOMPARE(describe(applyOwnReaction(before, request, remove)), after);
  }

  void addedCustomReactionTakesTheBestKnownEntry() {
    // From the picker when it offered one; else from another reaction with that id; else the id alone.
    const CustomEmojiRef picked{"c9", "wave", "https://cdn.example/wave.png"};
    QList<Reaction> list = applyOwnReaction({}, customRequest("c9"), false, picked);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().key, QStringLiteral("c9"));
    QCOMPARE(list.first().kind, QStringLiteral("custom"));
    QCOMPARE(list.first().customEmoji->imageUrl, picked.imageUrl);
    QVERIFY(list.first().reactedByCurrentUser);

    // Without the picker's entry only the id is known, so the label falls back to "emoji".
    list = applyOwnReaction({}, customRequest("c9"), false);
    QCOMPARE(list.first().customEmoji->id, QStringLiteral("c9"));
    QCOMPARE(reactionName(list.first()), QStringLiteral("emoji"));
  }

  // The entry is found by its emoji although its key reads "unicode:👍". The count going from 1 to
  // 2 shows it was updated, not added a second time.
  void foundReactionGetsItsKeyRefreshed() {
    Reaction stale = unicode("👍", 1, false);
    stale.key = QStringLiteral("unicode:👍");
    const QList<Reaction> list = applyOwnReaction({stale}, emojiRequest("👍"), false);
    QCOMPARE(list.first().key, QStringLiteral("👍"));
    QCOMPARE(list.first().count, 2);
  }

  void reactionNames() {
    QCOMPARE(reactionName(unicode("🎉", 1, false)), QStringLiteral("🎉"));
    QCOMPARE(reactionName(custom("c1", "party", 1, false)), QStringLiteral("party"));
    // Has neither a custom emoji nor a unicode one, so both kinds must reach the fallback name.
    Reaction bare;
    bare.kind = QStringLiteral("custom");
    QCOMPARE(reactionName(bare), QStringLiteral("emoji"));
    bare.kind = QStringLiteral("unicode");
    QCOMPARE(reactionName(bare), QStringLiteral("emoji"));
  }

  // Pins the length and a few positions, so adding or moving an emoji in the list means updating
  // these numbers.
  void quickEmojiInOrder() {
    const QStringList& list = quickEmoji();
    QCOMPARE(list.size(), 48);
    QCOMPARE(list.first(), QStringLiteral("😀"));
    QCOMPARE(list.at(20), QStringLiteral("👍"));
    QCOMPARE(list.at(31), QStringLiteral("🫡"));
    QCOMPARE(list.last(), QStringLiteral("🤖"));
  }

  void pollShares_data() {
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<QList<bool>>("leading");
    // A total of zero must give zeros, not a division by it, and a closed poll in which all
    // options tie at 0 has no leader.
    QTest::newRow("no votes") << QList<int>{0, 0, 0} << true << QList<int>{0, 0, 0}
                              << QList<bool>{false, false, false};
    // 3 of 7 is 42.86 and 1 of 7 is 14.29, giving 43, 43 and 14. Both options with 3 votes lead.
    QTest::newRow("closed with a tie")
        << QList<int>{3, 3, 1} << true << QList<int>{43, 43, 14} << QList<bool>{true, true, false};
    QTest::newRow("open polls mark no leader")
        << QList<int>{3, 3, 1} << false << QList<int>{43, 43, 14} << QList<bool>{false, false, false};
    // 1 of 8 is 12.5 and 7 of 8 is 87.5. Each share is rounded by itself, so the sum may be 101.
    QTest::newRow("halves round up") << QList<int>{1, 7} << true << QList<int>{13, 88}
                                     << QList<bool>{false, true};
    // Even 100 percent marks no leader while the poll is open.
    QTest::newRow("one option takes all")
        << QList<int>{0, 5} << false << QList<int>{0, 100} << QList<bool>{false, false};
    QTest::newRow("no options") << QList<int>{} << true << QList<int>{} << QList<bool>{};
  }
  void pollShares() {
    QFETCH(QList<int>, counts);
    QFETCH(bool, closed);
    QFETCH(QList<int>, percents);
    QFETCH(QList<bool>, leading);
    const Poll p = poll(counts, closed);
    QCOMPARE(pollPercentages(p), percents);
    QCOMPARE(pollLeaders(p), leading);
  }
};

// Runs without an application object, which is enough as long as the tests call plain functions
// and need no event loop.
QTEST_APPLESS_MAIN(ReactionListsTest)
#include "tst_reaction_lists.moc"
