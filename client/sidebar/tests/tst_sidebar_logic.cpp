// The channel tree's order and moves, the layout request, the home badge, invite codes from pasted text
// and the timed-mute ends.
#include "sidebar/ChannelTree.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::sidebar;

namespace {

Category category(const QString& id, int position) {
  Category c;
  c.id = id;
  c.name = id;
  c.position = position;
  return c;
}

Channel channel(const QString& id, int position, const QString& categoryId = {}) {
  Channel c;
  c.id = id;
  c.name = id;
  c.type = QStringLiteral("text");
  c.position = position;
  if (!categoryId.isEmpty())
    c.categoryId = categoryId;
  return c;
}

// The tree as text: top-level items in order, a category with its children in brackets, each with its
// position, e.g. "a0 C1[x0 y1] b2".
QString describe(const TreeLayout& layout) {
  QStringList out;
  for (const TreeItem& item : topLevel(layout)) {
    if (item.kind == TreeItem::Kind::Channel) {
      for (const Channel& c : layout.channels)
        if (c.id == item.id)
          out << c.id + QString::number(c.position);
      continue;
    }
    int position = -1;
    for (const Category& c : layout.categories)
      if (c.id == item.id)
        position = c.position;
    QStringList children;
    for (const Channel& c : childrenOf(layout, item.id))
      children << c.id + QString::number(c.position);
    out << item.id + QString::number(position) + "[" + children.join(' ') + "]";
  }
  return out.join(' ');
}

// Top level: channels a, b and category C (positions 0, 1, 2); C holds x and y; D is an empty category.
TreeLayout fixture() {
  return {{category("C", 2), category("D", 3)},
          {channel("a", 0), channel("b", 1), channel("x", 0, "C"), channel("y", 1, "C")}};
}

} // namespace

class SidebarLogicTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void orderIsByPositionThenId() {
    // Equal positions fall back to the id; a channel of an unknown category counts as top level.
    const TreeLayout layout{{category("K", 1)},
                            {channel("m", 1), channel("b", 0), channel("a", 1), channel("z", 0, "gone")}};
    QCOMPARE(describe(layout), QStringLiteral("b0 z0 K1[] a1 m1"));
  }

  void moves_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("inCategory");
    QTest::addColumn<QString>("categoryId");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected"); // empty: the move is abandoned

    const QString ch = QStringLiteral("channel");
    const QString cat = QStringLiteral("category");
    // The first item leaves a lower index, so the slot after the second places it second ...
    QTest::newRow("first to after second") << ch << "a" << false << "" << 2 << "b0 a1 C2[x0 y1] D3[]";
    // ... and the slot after the last places it last.
    QTest::newRow("first to the end") << ch << "a" << false << "" << 4 << "b0 C1[x0 y1] D2[] a3";
    QTest::newRow("index past the end is clamped")
        << ch << "a" << false << "" << 99 << "b0 C1[x0 y1] D2[] a3";
    QTest::newRow("upwards") << cat << "C" << false << "" << 0 << "C0[x0 y1] a1 b2 D3[]";
    // Out of a category into the top level: no category, both lists renumbered from 0.
    QTest::newRow("out of a category") << ch << "x" << false << "" << 1 << "a0 x1 b2 C3[y0] D4[]";
    QTest::newRow("into a category") << ch << "b" << true << "C" << 1 << "a0 C1[x0 b1 y2] D2[]";
    QTest::newRow("into an empty category") << ch << "y" << true << "D" << 0 << "a0 b1 C2[x0] D3[y0]";
    QTest::newRow("down inside its category") << ch << "x" << true << "C" << 2 << "a0 b1 C2[y0 x1] D3[]";
    QTest::newRow("a category into a category") << cat << "D" << true << "C" << 0 << "";
    QTest::newRow("an unknown category target") << ch << "a" << true << "nope" << 0 << "";
    QTest::newRow("an unknown item") << ch << "nope" << false << "" << 0 << "";
  }
  void moves() {
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(bool, inCategory);
    QFETCH(QString, categoryId);
    QFETCH(int, index);
    QFETCH(QString, expected);
    const TreeItem item{
        kind == QLatin1String("category") ? TreeItem::Kind::Category : TreeItem::Kind::Channel, id};
    const std::optional<TreeLayout> moved = moveItem(fixture(), item, {inCategory, categoryId, index});
    QCOMPARE(moved ? describe(*moved) : QString(), expected);
  }

  void layoutRequestHoldsEveryItem() {
    const std::optional<TreeLayout> moved =
        moveItem(fixture(), {TreeItem::Kind::Channel, "x"}, {false, {}, 0});
    QVERIFY(moved);
    const ChannelLayout layout = toChannelLayout(*moved);
    QCOMPARE(layout.categories.size(), 2);
    QCOMPARE(layout.channels.size(), 4);
    for (const auto& c : layout.channels) {
      if (c.id == QLatin1String("x")) {
        QCOMPARE(c.categoryId, std::nullopt);
        QCOMPARE(c.position, 0);
      }
      if (c.id == QLatin1String("y")) {
        QCOMPARE(c.categoryId, std::optional<QString>("C"));
        QCOMPARE(c.position, 0);
      }
    }
  }

  void homeBadgeAddsNotificationsAndUnreadMessages() {
    QCOMPARE(homeBadgeCount(60, {30, 20}), 110);
    QCOMPARE(homeBadgeCount(0, {3, -4, 0}), 3);
    QCOMPARE(homeBadgeCount(-1, {}), 0);
  }

  void inviteCodeFromPastedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("bare code") << "  lounge-demo \n"
                               << "lounge-demo";
    QTest::newRow("app link") << "murmela://invite/abc123"
                              << "abc123";
    QTest::newRow("web link with language and query") << "https://murmela.app/tr/invite/Zx9-q?utm=chat#top"
                                                      << "Zx9-q";
    QTest::newRow("any letter case") << "https://murmela.app/en/INVITE/k2/extra"
                                     << "k2";
    QTest::newRow("nothing after invite/") << "murmela://invite/"
                                           << "murmela://invite/";
  }
  void inviteCodeFromPastedText() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(inviteCodeFromText(text), code);
  }

  void muteEnds() {
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    QCOMPARE(muteUntil("m15", now), std::optional<QString>("2026-03-01T10:15:00.000Z"));
    QCOMPARE(muteUntil("d1", now), std::optional<QString>("2026-03-02T10:00:00.000Z"));
    QCOMPARE(QDateTime::fromString(*muteUntil("forever", now), Qt::ISODateWithMs), now.addDays(100 * 365));
    QCOMPARE(muteUntil("clear", now), std::nullopt);
    QVERIFY(isMuteKey("clear"));
    QVERIFY(!isMuteKey("h2"));
  }
};

QTEST_GUILESS_MAIN(SidebarLogicTest)
#include "tst_sidebar_logic.moc"
