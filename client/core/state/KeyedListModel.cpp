/*
 * Ties the model's insert, remove and reset signals to countChanged, and reads a row into a map by
 * walking its role names.
 */
#include "KeyedListModel.h"

namespace murmela {

KeyedListModelBase::KeyedListModelBase(QObject* parent) : QAbstractListModel(parent) {
  connect(this, &QAbstractItemModel::rowsInserted, this, &KeyedListModelBase::countChanged);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &KeyedListModelBase::countChanged);
  connect(this, &QAbstractItemModel::modelReset, this, &KeyedListModelBase::countChanged);
}

QVariantMap KeyedListModelBase::get(int row) const {
  QVariantMap map;
  // This also answers getByKey for an unknown key, whose row arrives as -1.
  if (row < 0 || row >= rowCount())
    return map;
  const QModelIndex at = index(row);
  const QHash<int, QByteArray> names = roleNames();
  for (auto it = names.begin(); it != names.end(); ++it)
    map.insert(QString::fromUtf8(it.value()), data(at, it.key()));
  return map;
}

} // namespace murmela
