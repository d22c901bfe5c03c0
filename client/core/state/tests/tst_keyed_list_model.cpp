/*
 * Checks that the keyed list model tells views about changes through the smallest row signals and
 * never through a reset. Small models are filled from space-separated key strings, changed once,
 * and then compared both by content and by the number of signals sent. Mirror supplies the second
 * opinion: it holds its own copy, updated only from signals, so content that is right but
 * announced wrongly still fails. QAbstractItemModelTester runs beside most tests and checks the
 * general model rules on each signal.
 */
#include "core/state/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace murmela;

namespace {
struct Item {
  QString id;
  QString label;
  // Optional, so that a note never set can be told from an empty one; an unset note reads as an
  // invalid value.
  std::optional<QString> note;
};

class ItemModel : public KeyedListModel<Item> {
public:
  ItemModel() : KeyedListModel<Item>([](const Item& item) { return item.id; }) {
    // Roles are numbered from Qt::UserRole + 1 in the order they are added: id is +1, label +2,
    // note +3. Mirror::read and the changed-roles check rely on this order.
    addRole("id", &Item::id).addRole("label", &Item::label).addRole("note", &Item::note);
  }
};

// All rows get the same label, so two lists built with the default label differ only in their keys
// and order. An empty string gives an empty list.
QList<Item> items(const QString& keys, const QString& label = QStringLiteral("x")) {
  QList<Item> list;
  for (const QString& key : keys.split(u' ', Qt::SkipEmptyParts))
    list.append({key, label, std::nullopt});
  return list;
}

QStringList keys(const ItemModel& model) {
  QStringList out;
  for (const Item& item : model.items())
    out << item.id;
  return out;
}

// Rebuilds the list from nothing but the model's row signals, as a view would; any wrong signal leaves
// the copy different from the model.
class Mirror {
public:
  // Copies the present rows first, so fill the model before making the mirror or the filling is
  // counted too. The handlers capture this and are connected without a context object, so they are
  // not cut off when the mirror goes: the model must not change after that.
  explicit Mirror(ItemModel& model) : m_model(model) {
    for (int row = 0; row < model.rowCount(); ++row)
      m_rows << read(row);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int last) {
                       // The model already holds the new rows when the signal arrives. Going
                       // upwards puts each one at its final position.
                       for (int row = first; row <= last; ++row)
                         m_rows.insert(row, read(row));
                       ++inserts;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex&, int first, int last) {
                       m_rows.remove(first, last - first + 1);
                       ++removes;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                       const QStringList moved = m_rows.mid(first, last - first + 1);
                       m_rows.remove(first, last - first + 1);
                       // The destination is given in row numbers from before the move, so a move
                       // downwards has to subtract the rows taken out. Moving row 0 of "a b c d"
                       // to 3 leaves "b c d" and inserts at 3 - 1 = 2, giving "b c a d".
                       const int at = to > first ? to - moved.size() : to;
                       for (int i = 0; i < moved.size(); ++i)
                         m_rows.insert(at + i, moved[i]);
                       ++moves;
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& from, const QModelIndex& to) {
                       for (int row = from.row(); row <= to.row(); ++row)
                         m_rows[row] = read(row);
                       ++changes;
                     });
    // A reset is only counted and the copy is not read again, so the tests expect this to stay 0.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
  }
  QStringList rows() const { return m_rows; }
  // What the model says now, read through the same roles as the copy, so the two lists can be
  // compared directly.
  QStringList expected() const {
    QStringList out;
    for (int row = 0; row < m_model.rowCount(); ++row)
      out << read(row);
    return out;
  }
  int inserts = 0, removes = 0, moves = 0, changes = 0, resets = 0;

private:
  QString read(int row) const {
    const QModelIndex at = m_model.index(row);
    return at.data(Qt::UserRole + 1).toString() + "=" + at.data(Qt::UserRole + 2).toString();
  }
  ItemModel& m_model;
  QStringList m_rows;
};
} // namespace

class KeyedListModelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void appendIsOneInsertedRowAndRefusesKnownKeys() {
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(items("a b c"));
    // The spies start after setItems, so the initial fill is not counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy count(&model, &KeyedListModelBase::countChanged);

    QVERIFY(model.append({"d", "new", std::nullopt}));
    QCOMPARE(inserted.size(), 1);
    // Argument 0 is the parent index; 1 and 2 are the first and last new row. Three rows existed,
    // so the new one is row 3.
    QCOMPARE(inserted.first().at(1).toInt(), 3);
    QCOMPARE(inserted.first().at(2).toInt(), 3);
    QCOMPARE(count.size(), 1);
    QVERIFY(!model.append({"b", "again", std::nullopt}));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(reset.size(), 0);
    // The refused append also leaves the stored item alone: the label is still "x", not "again".
    QCOMPARE(model.find("b")->label, QStringLiteral("x"));
    QCOMPARE(model.indexOfKey("d"), 3);
  }

  void prependDropsKnownAndRepeatedKeysInOneInsert() {
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(items("c d e"));
    Mirror mirror(model);
    // The second "b" is a repeat and "c" and "d" are already listed, which leaves "a b" as one run
    // of 2.
    QCOMPARE(model.prepend(items("a b b c d")), 2);
    QCOMPARE(keys(model), QStringList({"a", "b", "c", "d", "e"}));
    QCOMPARE(mirror.inserts, 1);
    QCOMPARE(mirror.rows(), mirror.expected());
    QCOMPARE(model.prepend(items("c d")), 0);
    QCOMPARE(mirror.inserts, 1);
    // Prepending shifts the older rows, so the key lookup has to shift with them: "e" was row 2
    // and is now row 4.
    QCOMPARE(model.indexOfKey("e"), 4);
    QCOMPARE(model.appendAll(items("e f g")), 2);
    QCOMPARE(keys(model).join(' '), QStringLiteral("a b c d e f g"));
    QCOMPARE(mirror.inserts, 2);
    QCOMPARE(mirror.resets, 0);
  }

  // The expected numbers count signals, that is runs of neighbouring rows, not single rows. In
  // "two gone apart", "b" and "d" are separated by "c" and need two removals. In "mixed", "b c"
  // goes as one run, "e" and "f g" are two inserts, and the swap of "a" and "d" is a move, which
  // counts as neither.
  void setItemsChangesOnlyWhatDiffers_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("inserts");
    QTest::addColumn<int>("removes");
    QTest::newRow("same") << "a b c"
                          << "a b c" << 0 << 0;
    QTest::newRow("from empty") << ""
                                << "a b c" << 1 << 0;
    QTest::newRow("to empty") << "a b c"
                              << "" << 0 << 1;
    QTest::newRow("new run in the middle") << "a d"
                                           << "a b c d" << 1 << 0;
    QTest::newRow("two gone apart") << "a b c d e"
                                    << "a c e" << 0 << 2;
    QTest::newRow("reordered") << "a b c d"
                               << "d c b a" << 0 << 0;
    QTest::newRow("mixed") << "a b c d"
                           << "e d a f g" << 2 << 1;
    QTest::newRow("duplicates in the answer") << "a"
                                              << "b a b c" << 2 << 0;
  }
  void setItemsChangesOnlyWhatDiffers() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, inserts);
    QFETCH(int, removes);
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(items(before));
    Mirror mirror(model);
    const bool changed = model.setItems(items(after));
    // Expected keys: the first occurrence wins, so "b a b c" becomes "b a c".
    QStringList unique;
    for (const QString& key : after.split(' ', Qt::SkipEmptyParts)) {
      if (!unique.contains(key))
        unique << key;
    }
    QCOMPARE(keys(model), unique);
    QCOMPARE(mirror.rows(), mirror.expected());
    QCOMPARE(mirror.inserts, inserts);
    QCOMPARE(mirror.removes, removes);
    // Every item carries the same label before and after, so a row that merely moved must not be
    // reported as changed data.
    QCOMPARE(mirror.changes, 0);
    QCOMPARE(mirror.resets, 0);
    QCOMPARE(changed, before != after);
  }

  void replacementsSignalOnlyChangedRoles() {
    ItemModel model;
    model.setItems(items("a b c"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The same values again: nothing to tell.
    QVERIFY(!model.setItems(items("a b c")));
    QVERIFY(!model.replace({"b", "x", std::nullopt}));
    QCOMPARE(changed.size(), 0);

    QVERIFY(model.replace({"b", "y", std::nullopt}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    // Argument 2 lists the changed roles: only the label's, since id and note kept their values.
    QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>({Qt::UserRole + 2}));

    // An unknown key is not added by replace or update, but is by upsert.
    QVERIFY(!model.replace({"z", "y", std::nullopt}));
    QVERIFY(!model.update("z", [](Item& item) { item.label = "q"; }));
    QCOMPARE(model.size(), 3);
    QVERIFY(model.upsert({"z", "y", std::nullopt}));
    QCOMPARE(model.size(), 4);

    // Two rows match, "b" from the replace and "z" from the upsert; the result is the number of
    // rows updated.
    QCOMPARE(model.updateIf([](const Item& item) { return item.label == "y"; },
                            [](Item& item) { item.note = "seen"; }),
             2);
    QCOMPARE(model.getByKey("z").value("note").toString(), QStringLiteral("seen"));
    QVERIFY(!model.get(0).value("note").isValid());
    // A row out of range gives an empty map instead of failing.
    QVERIFY(model.get(9).isEmpty());
  }

  void removalsByKeyAndByRun() {
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(items("a b c d e f"));
    Mirror mirror(model);
    QVERIFY(model.remove("a"));
    QVERIFY(!model.remove("a"));
    QCOMPARE(
        model.removeIf([](const Item& item) { return item.id == "c" || item.id == "d" || item.id == "f"; }),
        3);
    QCOMPARE(keys(model), QStringList({"b", "e"}));
    QCOMPARE(mirror.removes, 3); // "a", the run "c d", then "f"
    QCOMPARE(mirror.rows(), mirror.expected());
    // The lookup by key follows removals as well: "e" moved from row 4 to row 1.
    QCOMPARE(model.indexOfKey("e"), 1);
    // Clearing is announced as removed rows, not as a reset.
    model.clear();
    QCOMPARE(model.count(), 0);
    QCOMPARE(mirror.resets, 0);
  }
};

QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "tst_keyed_list_model.moc"
