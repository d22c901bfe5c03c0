/*
 * Turns the offered user ids into a sorted list of contacts and keeps the ticked ids consistent
 * with it. Changes to the offered ids, the friends model or the language all lead to rebuild(),
 * which replaces the list and then drops ticks for people no longer in it. Ticks live in an
 * unordered set, so the contact list supplies their order.
 */
#include "GroupPickerViewModel.h"

#include "Contacts.h"
#include "core/ClientContext.h"
#include "core/state/FriendsStore.h"
#include "core/state/KeyedListModel.h"
#include "i18n/Formatting.h"
#include "i18n/Localization.h"

#include <algorithm>

namespace murmela::home {

GroupPickerViewModel::GroupPickerViewModel(QObject* parent) : ContextBound(parent) {}

void GroupPickerViewModel::contextAttached() {
  KeyedListModelBase* friends = context()->friends()->friendsModel();
  connect(friends, &QAbstractItemModel::dataChanged, this, &GroupPickerViewModel::rebuild);
  connect(friends, &QAbstractItemModel::modelReset, this, &GroupPickerViewModel::rebuild);
  connect(friends, &QAbstractItemModel::rowsInserted, this, &GroupPickerViewModel::rebuild);
  connect(context()->localization(), &Localization::languageChanged, this, &GroupPickerViewModel::rebuild);
  rebuild();
}

// Ids set before a context is attached are only stored, since rebuild() returns early;
// contextAttached() then builds the list from them.
void GroupPickerViewModel::setOfferedUserIds(const QStringList& ids) {
  if (ids == m_offered)
    return;
  m_offered = ids;
  rebuild();
}

QStringList GroupPickerViewModel::selectedUserIds() const {
  QStringList ids;
  for (const QString& id : m_contactIds)
    if (m_selected.contains(id))
      ids << id;
  return ids;
}

void GroupPickerViewModel::setSelected(const QString& userId, bool selected) {
  // Ignores calls that change nothing and refuses to tick someone who isn't listed, so
  // selectionChanged is emitted only for a real change.
  if (selected == m_selected.contains(userId) || (selected && !m_contactIds.contains(userId)))
    return;
  if (selected)
    m_selected.insert(userId);
  else
    m_selected.remove(userId);
  Q_EMIT selectionChanged();
}

void GroupPickerViewModel::clearSelection() {
  if (m_selected.isEmpty())
    return;
  m_selected.clear();
  Q_EMIT selectionChanged();
}

void GroupPickerViewModel::rebuild() {
  if (!context())
    return;
  QList<Contact> found;
  QSet<QString> seen;
  for (const QString& id : m_offered) {
    // An id offered twice would otherwise give two rows sharing one tick.
    if (seen.contains(id))
      continue;
    seen.insert(id);
    if (std::optional<Contact> contact = findContact(*context(), id))
      found << *contact;
  }
  const Language language = context()->localization()->currentLanguage();
  // Stable, so people whose names compare equal stay in the order they were offered.
  std::stable_sort(found.begin(), found.end(), [&](const Contact& a, const Contact& b) {
    return compareText(a.displayName, b.displayName, language) < 0;
  });
  // The two lists are filled in step: entry i of m_contactIds is the user id of entry i of
  // m_contacts.
  m_contacts.clear();
  m_contactIds.clear();
  for (const Contact& contact : found) {
    m_contacts << contact.toVariant();
    m_contactIds << contact.userId;
  }
  // Emitted before the ticks are pruned; selectedUserIds() already skips ids missing from the new
  // list, so a handler reading it here sees no stale person.
  Q_EMIT contactsChanged();
  const qsizetype before = m_selected.size();
  m_selected.removeIf([&](const QString& id) { return !m_contactIds.contains(id); });
  if (m_selected.size() != before)
    Q_EMIT selectionChanged();
}

} // namespace murmela::home
