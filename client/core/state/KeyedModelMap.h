#pragma once

#include "KeyedListModel.h"

#include <QHash>
#include <QObject>

#include <functional>

namespace murmela {

// One keyed list per owner id (the channels of each server, the messages of each channel). A list that
// was never set is absent, which is not the same as empty. The model objects live as long as the map,
// so a view bound to an id keeps its model while that id is dropped and loaded again.
template <typename T> class KeyedModelMap {
public:
  using Model = KeyedListModel<T>;
  using Factory = std::function<Model*(QObject* parent)>;

  KeyedModelMap(QObject* owner, Factory make) : m_owner(owner), m_make(std::move(make)) {}

  bool has(const QString& id) const { return m_loaded.contains(id); }
  QStringList ids() const { return QStringList(m_loaded.begin(), m_loaded.end()); }
  // The id's model for a view; created empty (and still absent) when the id has none yet.
  Model* model(const QString& id) {
    auto it = m_models.find(id);
    if (it == m_models.end())
      it = m_models.insert(id, m_make(m_owner));
    return *it;
  }
  // The loaded list's model, or null.
  Model* loaded(const QString& id) const { return has(id) ? m_models.value(id) : nullptr; }
  QList<T> items(const QString& id) const {
    const Model* list = loaded(id);
    return list ? list->items() : QList<T>{};
  }

  // Replaces the id's list; returns whether anything changed (a first empty list counts).
  bool set(const QString& id, QList<T> items) {
    const bool wasLoaded = has(id);
    m_loaded.insert(id);
    return model(id)->setItems(std::move(items)) || !wasLoaded;
  }
  // The id's list, made present (empty) when absent.
  Model* ensure(const QString& id, bool* created = nullptr) {
    if (created)
      *created = !has(id);
    m_loaded.insert(id);
    return model(id);
  }
  // Drops the id's list; returns whether it was present.
  bool remove(const QString& id) {
    if (!m_loaded.remove(id))
      return false;
    if (Model* list = m_models.value(id))
      list->clear();
    return true;
  }
  // Every loaded list in turn.
  void forEach(const std::function<void(const QString& id, Model* list)>& visit) const {
    for (const QString& id : m_loaded)
      visit(id, m_models.value(id));
  }
  // Drops every list; returns the ids that were present.
  QStringList clear() {
    const QStringList dropped = ids();
    for (const QString& id : dropped)
      remove(id);
    return dropped;
  }

private:
  QObject* m_owner;
  Factory m_make;
  QHash<QString, Model*> m_models;
  QSet<QString> m_loaded;
};

} // namespace murmela
