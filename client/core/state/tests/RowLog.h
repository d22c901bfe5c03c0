/*
 * Keeps a second copy of a model's rows, built from a first snapshot and then changed only by what
 * the row signals announce. A test attaches it, changes the store, and asks matchesModel whether
 * the signals told the whole story. The counters show how the change was made, and the model
 * tester checks the model's own rules alongside.
 */
#pragma once

#include "core/state/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QList>
#include <QVariantMap>

#include <memory>

namespace murmela {

// Follows a list model by its row signals alone, as a view does, and counts them. A wrong or missing
// signal leaves the copy different from the model; a reset is counted so that tests can forbid it.
class RowLog {
public:
  explicit RowLog(KeyedListModelBase* model) :
      m_model(model), m_tester(std::make_unique<QAbstractItemModelTester>(
                          model, QAbstractItemModelTester::FailureReportingMode::QtTest)) {
    m_rows = snapshot();
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int last) {
                       // The signal comes after the insertion, so the model already has the new
                       // rows. Going upwards puts each at its final index.
                       for (int row = first; row <= last; ++row)
                         m_rows.insert(row, m_model->get(row));
                       ++inserts;
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex&, int first, int last) {
                       m_rows.remove(first, last - first + 1);
                       ++removes;
                     });
    QObject::connect(model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                       const QList<QVariantMap> moved = m_rows.mid(first, last - first + 1);
                       m_rows.remove(first, last - first + 1);
                       // The destination is counted before the rows are taken out. Moving row 0 to
                       // 3 in a list of four gives 3 - 1 = 2, while moving row 2 up to 0 needs no
                       // correction.
                       const int at = to > first ? to - int(moved.size()) : to;
                       for (int i = 0; i < moved.size(); ++i)
                         m_rows.insert(at + i, moved[i]);
                       ++moves;
                     });
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& from, const QModelIndex& to) {
                       for (int row = from.row(); row <= to.row(); ++row)
                         m_rows[row] = m_model->get(row);
                       ++changes;
                     });
    // A reset copies everything anew, so matchesModel holds afterwards whatever happened; only the
    // counter reveals it.
    QObject::connect(model, &QAbstractItemModel::modelReset, [this] {
      m_rows = snapshot();
      ++resets;
    });
  }

  bool matchesModel() const { return m_rows == snapshot(); }
  int inserts = 0, removes = 0, moves = 0, changes = 0, resets = 0;

private:
  QList<QVariantMap> snapshot() const {
    QList<QVariantMap> rows;
    for (int row = 0; row < m_model->rowCount(); ++row)
      rows.append(m_model->get(row));
    return rows;
  }

  KeyedListModelBase* m_model;
  std::unique_ptr<QAbstractItemModelTester> m_tester;
  QList<QVariantMap> m_rows;
};

} // namespace murmela
