#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>

namespace murmela {

// What QML sees of every keyed list: a row count that notifies, and rows readable as maps.
class KeyedListModelBase : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  explicit KeyedListModelBase(QObject* parent = nullptr);

  int count() const { return rowCount(); }
  // Every role of the row by name; an empty map for a row out of range.
  Q_INVOKABLE QVariantMap get(int row) const;
  Q_INVOKABLE virtual int indexOfKey(const QString& key) const = 0;
  Q_INVOKABLE QVariantMap getByKey(const QString& key) const { return get(indexOfKey(key)); }

Q_SIGNALS:
  void countChanged();
};

namespace keyed {
template <typename V> QVariant toVariant(const V& value) {
  return QVariant::fromValue(value);
}
template <typename V> QVariant toVariant(const std::optional<V>& value) {
  return value ? toVariant(*value) : QVariant();
}
} // namespace keyed

// A list of records keyed by a text id, changed only by rows: each operation emits the narrowest
// insert, remove, move or dataChanged it can, so a view over thousands of rows never rebuilds for one
// row. A key appears at most once. Roles read a record into QML; whether a replacement changed a row is
// judged by its role values, so every field a screen can show must be a role.
template <typename T> class KeyedListModel : public KeyedListModelBase {
public:
  using KeyOf = std::function<QString(const T&)>;
  using Read = std::function<QVariant(const T&)>;

  explicit KeyedListModel(KeyOf keyOf, QObject* parent = nullptr) :
      KeyedListModelBase(parent), m_keyOf(std::move(keyOf)) {}

  // Roles are declared once, before the model is shown.
  KeyedListModel& addRole(const QByteArray& name, Read read) {
    m_roles.append({name, std::move(read)});
    return *this;
  }
  template <typename V> KeyedListModel& addRole(const QByteArray& name, V T::*field) {
    return addRole(name, [field](const T& item) { return keyed::toVariant(item.*field); });
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : m_items.size();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const int slot = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= m_items.size() || slot < 0 || slot >= m_roles.size())
      return {};
    return m_roles[slot].read(m_items[index.row()]);
  }
  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
      names.insert(Qt::UserRole + 1 + i, m_roles[i].name);
    return names;
  }

  const QList<T>& items() const { return m_items; }
  int size() const { return m_items.size(); }
  bool isEmpty() const { return m_items.isEmpty(); }
  const T& at(int row) const { return m_items.at(row); }
  QString keyAt(int row) const { return m_keyOf(m_items.at(row)); }
  int indexOfKey(const QString& key) const override {
    ensureIndex();
    return m_index.value(key, -1);
  }
  bool contains(const QString& key) const { return indexOfKey(key) >= 0; }
  const T* find(const QString& key) const {
    const int row = indexOfKey(key);
    return row < 0 ? nullptr : &m_items[row];
  }

  // Makes the list equal to `next` (later duplicates of a key dropped) with row operations: rows whose
  // key is gone are removed, rows that moved are moved, new runs are inserted together, and rows whose
  // roles changed get dataChanged. Returns whether anything changed.
  bool setItems(QList<T> next) {
    next = withoutDuplicates(std::move(next));
    QSet<QString> wanted;
    wanted.reserve(next.size());
    for (const T& item : next)
      wanted.insert(m_keyOf(item));

    bool changed = false;
    for (int row = m_items.size() - 1; row >= 0;) {
      if (wanted.contains(m_keyOf(m_items[row]))) {
        --row;
        continue;
      }
      int first = row;
      while (first > 0 && !wanted.contains(m_keyOf(m_items[first - 1])))
        --first;
      removeRange(first, row);
      changed = true;
      row = first - 1;
    }

    QSet<QString> present;
    present.reserve(m_items.size());
    for (const T& item : m_items)
      present.insert(m_keyOf(item));

    for (int i = 0; i < next.size();) {
      const QString key = m_keyOf(next[i]);
      if (i < m_items.size() && m_keyOf(m_items[i]) == key) {
        changed |= replaceAt(i, std::move(next[i]));
        ++i;
        continue;
      }
      int from = -1;
      for (int j = i + 1; j < m_items.size(); ++j) {
        if (m_keyOf(m_items[j]) == key) {
          from = j;
          break;
        }
      }
      if (from >= 0) {
        beginMoveRows({}, from, from, {}, i);
        m_items.move(from, i);
        m_indexValid = false;
        endMoveRows();
        replaceAt(i, std::move(next[i]));
        changed = true;
        ++i;
        continue;
      }
      // A run of keys the list does not hold yet goes in with one insert.
      int end = i + 1;
      while (end < next.size() && !present.contains(m_keyOf(next[end])))
        ++end;
      beginInsertRows({}, i, end - 1);
      for (int k = i; k < end; ++k)
        m_items.insert(k, std::move(next[k]));
      m_indexValid = false;
      endInsertRows();
      changed = true;
      i = end;
    }
    return changed;
  }

  // Appends unless the key is already listed.
  bool append(T item) {
    if (contains(m_keyOf(item)))
      return false;
    const int row = m_items.size();
    beginInsertRows({}, row, row);
    if (m_indexValid)
      m_index.insert(m_keyOf(item), row);
    m_items.append(std::move(item));
    endInsertRows();
    return true;
  }

  // Inserts at `row` (clamped) unless the key is already listed.
  bool insert(int row, T item) {
    if (contains(m_keyOf(item)))
      return false;
    row = std::clamp(row, 0, int(m_items.size()));
    if (row == m_items.size())
      return append(std::move(item));
    beginInsertRows({}, row, row);
    m_items.insert(row, std::move(item));
    m_indexValid = false;
    endInsertRows();
    return true;
  }

  // Puts the records in front, in their order, with one insert; records whose key is already listed
  // (or repeated in the page) are dropped. Returns how many were added.
  int prepend(QList<T> page) { return insertPage(0, std::move(page)); }
  // Appends the records with one insert, dropping keys already listed. Returns how many were added.
  int appendAll(QList<T> page) { return insertPage(m_items.size(), std::move(page)); }

  // Replaces the record with the same key in place; an unknown key is not added. Returns whether a
  // role value changed.
  bool replace(T item) {
    const int row = indexOfKey(m_keyOf(item));
    return row >= 0 && replaceAt(row, std::move(item));
  }
  // Replaces in place, or appends when the key is new. Returns whether anything changed.
  bool upsert(T item) {
    const int row = indexOfKey(m_keyOf(item));
    return row >= 0 ? replaceAt(row, std::move(item)) : append(std::move(item));
  }

  // Changes the record with that key through `change`; returns whether a role value changed.
  bool update(const QString& key, const std::function<void(T&)>& change) {
    const int row = indexOfKey(key);
    if (row < 0)
      return false;
    T copy = m_items[row];
    change(copy);
    return replaceAt(row, std::move(copy));
  }
  // Changes every record that `match` accepts; returns how many rows changed.
  int updateIf(const std::function<bool(const T&)>& match, const std::function<void(T&)>& change) {
    int changed = 0;
    for (int row = 0; row < m_items.size(); ++row) {
      if (!match(m_items[row]))
        continue;
      T copy = m_items[row];
      change(copy);
      if (replaceAt(row, std::move(copy)))
        ++changed;
    }
    return changed;
  }

  bool remove(const QString& key) {
    const int row = indexOfKey(key);
    if (row < 0)
      return false;
    removeRange(row, row);
    return true;
  }
  // Removes every record that `match` accepts, one remove per contiguous run. Returns how many.
  int removeIf(const std::function<bool(const T&)>& match) {
    int removed = 0;
    for (int row = m_items.size() - 1; row >= 0;) {
      if (!match(m_items[row])) {
        --row;
        continue;
      }
      int first = row;
      while (first > 0 && match(m_items[first - 1]))
        --first;
      removeRange(first, row);
      removed += row - first + 1;
      row = first - 1;
    }
    return removed;
  }

  void clear() {
    if (m_items.isEmpty())
      return;
    removeRange(0, m_items.size() - 1);
  }

private:
  struct Role {
    QByteArray name;
    Read read;
  };

  QList<T> withoutDuplicates(QList<T> list) const {
    QSet<QString> seen;
    seen.reserve(list.size());
    list.removeIf([&](const T& item) {
      const QString key = m_keyOf(item);
      if (seen.contains(key))
        return true;
      seen.insert(key);
      return false;
    });
    return list;
  }

  int insertPage(int row, QList<T> page) {
    page = withoutDuplicates(std::move(page));
    page.removeIf([&](const T& item) { return contains(m_keyOf(item)); });
    if (page.isEmpty())
      return 0;
    const int added = page.size();
    beginInsertRows({}, row, row + added - 1);
    if (row == m_items.size()) {
      if (m_indexValid) {
        for (int i = 0; i < added; ++i)
          m_index.insert(m_keyOf(page[i]), row + i);
      }
      m_items.append(std::move(page));
    } else {
      QList<T> merged;
      merged.reserve(m_items.size() + added);
      merged.append(m_items.mid(0, row));
      merged.append(std::move(page));
      merged.append(m_items.mid(row));
      m_items = std::move(merged);
      m_indexValid = false;
    }
    endInsertRows();
    return added;
  }

  bool replaceAt(int row, T item) {
    QList<int> changedRoles;
    for (int i = 0; i < m_roles.size(); ++i) {
      if (m_roles[i].read(m_items[row]) != m_roles[i].read(item))
        changedRoles.append(Qt::UserRole + 1 + i);
    }
    m_items[row] = std::move(item);
    if (changedRoles.isEmpty())
      return false;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, changedRoles);
    return true;
  }

  void removeRange(int first, int last) {
    beginRemoveRows({}, first, last);
    m_items.remove(first, last - first + 1);
    m_indexValid = false;
    endRemoveRows();
  }

  void ensureIndex() const {
    if (m_indexValid)
      return;
    m_index.clear();
    m_index.reserve(m_items.size());
    for (int row = 0; row < m_items.size(); ++row)
      m_index.insert(m_keyOf(m_items[row]), row);
    m_indexValid = true;
  }

  KeyOf m_keyOf;
  QList<Role> m_roles;
  QList<T> m_items;
  mutable QHash<QString, int> m_index;
  mutable bool m_indexValid = true;
};

} // namespace murmela
