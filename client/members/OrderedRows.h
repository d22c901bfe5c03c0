#pragma once

#include "core/state/KeyedListModel.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace murmela::members {

// Makes the model equal to `next` like KeyedListModel::setItems, but a row that jumps forward (a member
// going offline) costs one remove and one insert instead of moving every row it passes: the rows that
// keep their relative order (a longest increasing run of their new positions) stay, the others leave
// first and are inserted at their new places.
template <typename T>
bool setRowsInOrder(KeyedListModel<T>& model, QList<T> next, const std::function<QString(const T&)>& keyOf) {
  QHash<QString, int> nextIndex;
  nextIndex.reserve(next.size());
  for (int i = 0; i < next.size(); ++i)
    nextIndex.insert(keyOf(next[i]), i);

  QList<int> positions; // new positions of the kept rows, in their current order
  QList<QString> keys;
  for (int row = 0; row < model.size(); ++row) {
    const QString key = model.keyAt(row);
    const int at = nextIndex.value(key, -1);
    if (at >= 0) {
      positions.append(at);
      keys.append(key);
    }
  }

  // Longest increasing subsequence with back links.
  QList<int> tails; // index into positions of the smallest tail of each length
  QList<int> previous(positions.size(), -1);
  for (int i = 0; i < positions.size(); ++i) {
    const auto it = std::lower_bound(tails.begin(), tails.end(), positions[i],
                                     [&](int index, int value) { return positions[index] < value; });
    if (it != tails.begin())
      previous[i] = *(it - 1);
    if (it == tails.end())
      tails.append(i);
    else
      *it = i;
  }
  QSet<QString> staying;
  for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[i])
    staying.insert(keys[i]);

  bool changed = false;
  if (staying.size() < keys.size()) {
    QSet<QString> moving;
    for (const QString& key : keys)
      if (!staying.contains(key))
        moving.insert(key);
    changed = model.removeIf([&](const T& item) { return moving.contains(keyOf(item)); }) > 0;
  }
  return model.setItems(std::move(next)) || changed;
}

} // namespace murmela::members
