// Quick switcher: entries, scoring, ranking and the keys of its search field.
#include "shell/QuickSwitcher.h"

#include <QSignalSpy>
#include <QtTest>

using namespace murmela;
using Kind = QuickSwitcherEntry::Kind;

namespace {
// Tests the quick switcher without a window, from its free functions up to its model. One name is
// scored against a query, lists are ranked and cut to 30 rows, and entries are built from servers,
// channels and conversations. QuickSwitcherModel is then driven by keys, hovering and typing,
// reading its rows from an entry source that the test controls. The helpers build the input and
// reduce results to names, so the names in a list have to be distinct for a comparison to show the
// order.
QuickSwitcherEntry entry(const QString& name, Kind kind = Kind::Channel) {
  QuickSwitcherEntry e;
  e.kind = kind;
  e.id = name + QStringLiteral("-id");
  e.name = name;
  return e;
}

// Reduces rows to their names, so one comparison covers both which entries are there and their
// order.
QStringList names(const QVector<QuickSwitcherEntry>& rows) {
  QStringList out;
  for (const QuickSwitcherEntry& row : rows)
    out << row.name;
  return out;
}

// The type and the permissions decide whether buildQuickSwitcherEntries() lists the channel. No
// server id is set here, so an entry's server has to come from the server whose channels are being
// read.
Channel channel(const QString& name, const QString& type, const QStringList& permissions) {
  Channel c;
  c.id = name + QStringLiteral("-id");
  c.name = name;
  c.type = type;
  c.effectivePermissions = permissions;
  return c;
}

ConversationMember member(const QString& id, const QString& username, const QString& displayName) {
  ConversationMember m;
  m.userId = id;
  m.username = username;
  m.displayName = displayName;
  return m;
}
} // namespace

class QuickSwitcherTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void score_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("score");
    QTest::newRow("equal") << "gen"
                           << "gen" << 1000;
    QTest::newRow("prefix") << "general"
                            << "gen" << 500;
    // A match inside the name scores 200 minus its position, so earlier is better: "gen" starts at
    // index 3 of "my-general", giving 197, and at index 1 of "xgen", giving 199. Both stay below
    // the 500 of a prefix.
    QTest::newRow("inside at 3") << "my-general"
                                 << "gen" << 197;
    QTest::newRow("inside at 1") << "xgen"
                                 << "gen" << 199;
    QTest::newRow("absent") << "random"
                            << "gen" << -1;
    // The name is a prefix of the query here, which is not a match; the query has to occur in the
    // name.
    QTest::newRow("longer query") << "ge"
                                  << "gen" << -1;
  }
  void score() {
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(int, score);
    QCOMPARE(quickSwitcherScore(name, query), score);
  }

  void rank_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // For "gen" the scores are 1000 for "gen", 500 for both "General" and "GEN-talk", 198 for
    // "regen" (index 2) and 197 for "my-general". The two at 500 keep their order from this list,
    // and "random" drops out. The capitals show that names are compared without regard to case.
    const QStringList mixed{"my-general", "random", "General", "gen", "GEN-talk", "regen"};
    QTest::newRow("by score, ties in build order")
        << mixed << "gen" << QStringList{"gen", "General", "GEN-talk", "regen", "my-general"};
    QTest::newRow("query trimmed and lower-cased")
        << mixed << "  GEN " << QStringList{"gen", "General", "GEN-talk", "regen", "my-general"};
    QTest::newRow("no match") << mixed << "zzz" << QStringList{};
    // Three spaces trim to an empty query, which filters nothing and leaves the order alone.
    QTest::newRow("blank query keeps build order") << mixed << "   " << mixed;
  }
  void rank() {
    QFETCH(QStringList, entries);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QVector<QuickSwitcherEntry> list;
    for (const QString& name : entries)
      list << entry(name);
    QCOMPARE(names(rankQuickSwitcherEntries(list, query, Language::En)), expected);
  }

  void atMostThirtyRows() {
    QVector<QuickSwitcherEntry> many;
    // 35 entries exceed the limit of 30, and the two-digit numbers make a name show its position
    // in the list.
    for (int i = 0; i < 35; ++i)
      many << entry(QStringLiteral("room-%1").arg(i, 2, 10, QLatin1Char('0')));
    const QVector<QuickSwitcherEntry> blank = rankQuickSwitcherEntries(many, QString(), Language::En);
    QCOMPARE(blank.size(), 30);
    QCOMPARE(blank.first().name, QStringLiteral("room-00"));
    QCOMPARE(blank.last().name, QStringLiteral("room-29"));
    const QVector<QuickSwitcherEntry> matched =
        rankQuickSwitcherEntries(many, QStringLiteral("room"), Language::En);
    // All 35 names start with "room" and tie, so the cut keeps the first 30 in build order. The
    // "room-34" query below shows that the cut comes after sorting; otherwise that entry would
    // already be gone.
    QCOMPARE(matched.size(), 30);
    QCOMPARE(matched.last().name, QStringLiteral("room-29"));
    // An exact match far down the list still comes first.
    QCOMPARE(rankQuickSwitcherEntries(many, QStringLiteral("room-34"), Language::En).first().name,
             QStringLiteral("room-34"));
  }

  // QString::toLower() does not follow the locale, so the ranking takes the language as an
  // argument to treat the Turkish dotted and dotless i correctly.
  void turkishLowerCasing() {
    const QVector<QuickSwitcherEntry> list{entry(QStringLiteral("İstanbul")), entry(QStringLiteral("Izmir"))};
    // Turkish: İ lowers to i and I to ı, so "is" finds İstanbul and "ı" finds Izmir.
    QCOMPARE(names(rankQuickSwitcherEntries(list, QStringLiteral("is"), Language::Tr)),
             QStringList{"İstanbul"});
    QCOMPARE(names(rankQuickSwitcherEntries(list, QStringLiteral("ız"), Language::Tr)), QStringList{"Izmir"});
    QCOMPARE(names(rankQuickSwitcherEntries(list, QStringLiteral("iz"), Language::En)), QStringList{"Izmir"});
  }

  void entriesFromServersAndConversations() {
    Server lounge;
    lounge.id = QStringLiteral("s1");
    lounge.name = QStringLiteral("Lounge");
    lounge.iconUrl = QStringLiteral("https://cdn.example/icon.png");
    Server games;
    games.id = QStringLiteral("s2");
    games.name = QStringLiteral("Games");
    // "general" is listed through ViewChannel and "Quiet Room" through Administrator alone.
    // "hidden" lacks both, and "other-kind" may be viewed but is neither text nor voice, so both
    // are left out. Games has no key here, so its lookup gives an empty list and the server
    // appears without channels.
    const QHash<QString, QList<Channel>> channels{
        {QStringLiteral("s1"),
         {channel("general", "text", {"ViewChannel", "SendMessages"}),
          channel("hidden", "text", {"SendMessages"}), channel("Quiet Room", "voice", {"Administrator"}),
          channel("other-kind", "forum", {"ViewChannel"})}},
    };
    ConversationSummary named;
    named.id = QStringLiteral("c1");
    named.type = QStringLiteral("group");
    named.name = QStringLiteral("Weekend Plans");
    named.members = {member("me", "ada", "Ada"), member("u2", "bruno", "Bruno"), member("u3", "chen", "")};
    // Copied before the name is blanked, so both groups have the same members and differ in title
    // because of the name alone.
    ConversationSummary unnamed = named;
    unnamed.id = QStringLiteral("c2");
    // A name of spaces counts as none, and the title is made of the other members: "Bruno, chen".
    // The user's own entry is left out, and chen, whose display name is empty, appears by
    // username.
    unnamed.name = QStringLiteral("  ");
    ConversationSummary direct;
    direct.id = QStringLiteral("c3");
    direct.type = QStringLiteral("direct");
    direct.members = {member("me", "ada", "Ada"), member("u4", "dana", "Dana")};
    ConversationSummary alone;
    alone.id = QStringLiteral("c4");
    alone.type = QStringLiteral("direct");
    // With the user left out nobody remains to name the conversation after, so it gets the
    // "Untitled conversation" fallback.
    alone.members = {member("me", "ada", "Ada")};

    const QVector<QuickSwitcherEntry> built = buildQuickSwitcherEntries(
        {lounge, games}, [&](const QString& id) { return channels.value(id); },
        {named, unnamed, direct, alone}, QStringLiteral("me"), Language::En);
    // Each server is followed directly by its own channels, and the conversations come after all
    // servers. The indexes checked below rely on this order.
    QCOMPARE(names(built), (QStringList{"Lounge", "general", "Quiet Room", "Games", "Weekend Plans",
                                        "Bruno, chen", "Dana", "Untitled conversation"}));
    QCOMPARE(built[0].kind, Kind::Server);
    QCOMPARE(built[0].iconUrl, QStringLiteral("https://cdn.example/icon.png"));
    QCOMPARE(built[2].kind, Kind::Channel);
    QCOMPARE(built[2].channelType, QStringLiteral("voice"));
    QCOMPARE(built[2].serverId, QStringLiteral("s1"));
    QCOMPARE(built[2].serverName, QStringLiteral("Lounge"));
    QCOMPARE(built[4].kind, Kind::Conversation);
    // The detail counts all three members, the user included, although the user is left out of a
    // title made from member names.
    QCOMPARE(built[4].detail, QStringLiteral("Group with 3 members"));
    QCOMPARE(built[6].detail, QStringLiteral("Direct message"));
  }

  // Each step is a key (or "hover N", "type X", "shrink N") followed by the selection it must leave.
  void keys_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("steps");
    // Needs one value per step, since keys() reads selections[i] for steps[i].
    QTest::addColumn<QList<int>>("selections");
    QTest::addColumn<QString>("activated"); // the name opened by the last step, if any
    QTest::addColumn<bool>("openAfter");

    QTest::newRow("down walks and wraps to the first")
        << 3 << QStringList{"down", "down", "down"} << QList<int>{1, 2, 0} << "" << true;
    QTest::newRow("up from the first wraps to the last")
        << 3 << QStringList{"up", "up"} << QList<int>{2, 1} << "" << true;
    // The 0 after "enter" is the reset that comes with closing; the row that was opened is checked
    // by name instead.
    QTest::newRow("enter opens the selected row")
        << 3 << QStringList{"down", "enter"} << QList<int>{1, 0} << "row-1" << false;
    QTest::newRow("return opens too") << 3 << QStringList{"return"} << QList<int>{0} << "row-0" << false;
    QTest::newRow("hover selects, enter opens it")
        << 30 << QStringList{"hover 17", "enter"} << QList<int>{17, 0} << "row-17" << false;
    QTest::newRow("hover outside the rows is ignored")
        << 3 << QStringList{"hover 5", "hover -1"} << QList<int>{0, 0} << "" << true;
    QTest::newRow("typing resets the selection to the first row")
        << 30 << QStringList{"down", "down", "type row-1"} << QList<int>{1, 2, 0} << "" << true;
    // Even with no rows keys() expects handleKey() to return true, so these keys count as handled
    // although nothing moves or opens.
    QTest::newRow("with no results nothing moves and enter does nothing")
        << 3 << QStringList{"type zzz", "down", "up", "enter"} << QList<int>{0, 0, 0, 0} << "" << true;
    // Row 8 is selected when the source drops to 4 rows, so the selection falls back to the last
    // valid index, 3, and not to 0.
    QTest::newRow("the list shrinks below the selection")
        << 10 << QStringList{"hover 8", "shrink 4"} << QList<int>{8, 3} << "" << true;
    // "row" matches all three rows, so the second "down" can move from 0 to 1 before Escape resets
    // the selection.
    QTest::newRow("escape closes and resets")
        << 3 << QStringList{"down", "type row", "down", "escape"} << QList<int>{1, 0, 1, 0} << "" << false;
  }
  void keys() {
    QFETCH(int, rows);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, selections);
    QFETCH(QString, activated);
    QFETCH(bool, openAfter);

    // Shared with the model's source callback, so a "shrink" step can change the list that the
    // model reads.
    auto source = std::make_shared<QVector<QuickSwitcherEntry>>();
    for (int i = 0; i < rows; ++i)
      source->append(entry(QStringLiteral("row-%1").arg(i)));
    QuickSwitcherModel model;
    model.setEntrySource([source] { return *source; });
    QSignalSpy opened(&model, &QuickSwitcherModel::entryActivated);
    model.toggle();
    QVERIFY(model.isOpen());
    QCOMPARE(model.rowCount(), std::min(rows, 30));

    for (int i = 0; i < steps.size(); ++i) {
      const QString& step = steps[i];
      if (step == QLatin1String("down"))
        QVERIFY(model.handleKey(Qt::Key_Down));
      else if (step == QLatin1String("up"))
        QVERIFY(model.handleKey(Qt::Key_Up));
      else if (step == QLatin1String("enter"))
        QVERIFY(model.handleKey(Qt::Key_Enter));
      else if (step == QLatin1String("return"))
        QVERIFY(model.handleKey(Qt::Key_Return));
      else if (step == QLatin1String("escape"))
        QVERIFY(model.handleKey(Qt::Key_Escape));
      else if (step.startsWith(QLatin1String("hover ")))
        model.hover(step.mid(6).toInt());
      else if (step.startsWith(QLatin1String("type ")))
        model.setQuery(step.mid(5));
      else if (step.startsWith(QLatin1String("shrink "))) {
        // Resizing changes just the source; refresh() makes the model read it again and bring the
        // selection back into range.
        source->resize(step.mid(7).toInt());
        model.refresh();
      }
      QVERIFY2(model.selectedIndex() == selections[i],
               qPrintable(QStringLiteral("after %1: %2").arg(step).arg(model.selectedIndex())));
    }
    // An empty name in the table means that no entry may be opened at all, not merely that the
    // name is unchecked.
    QCOMPARE(opened.size(), activated.isEmpty() ? 0 : 1);
    if (!activated.isEmpty())
      QCOMPARE(opened.at(0).at(0).value<QuickSwitcherEntry>().name, activated);
    QCOMPARE(model.isOpen(), openAfter);
    // Closing also clears the query and the rows, so a later opening does not begin with an old
    // search.
    if (!openAfter) {
      QCOMPARE(model.query(), QString());
      QCOMPARE(model.rowCount(), 0);
    }
  }

  void reopeningReadsTheEntriesAfresh() {
    QVector<QuickSwitcherEntry> source{entry(QStringLiteral("a"))};
    QuickSwitcherModel model;
    // The callback returns a copy, so the entry appended below reaches the model only when it asks
    // the source again on reopening.
    model.setEntrySource([&source] { return source; });
    model.setOpen(true);
    QCOMPARE(model.rowCount(), 1);
    model.close();
    source << entry(QStringLiteral("b"));
    model.setOpen(true);
    QCOMPARE(model.rowCount(), 2);
    // False tells the caller that the model has no use for the key, even while it is open.
    QVERIFY(!model.handleKey(Qt::Key_A));
  }
};

QTEST_GUILESS_MAIN(QuickSwitcherTest)
#include "tst_quick_switcher.moc"
