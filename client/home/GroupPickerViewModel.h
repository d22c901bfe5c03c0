#pragma once

#include "core/ContextBound.h"

#include <QStringList>
#include <QVariantList>

namespace murmela::home {

// The people a group picker offers, by display name in the UI's collation, and who is ticked.
class GroupPickerViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList offeredUserIds READ offeredUserIds WRITE setOfferedUserIds NOTIFY contactsChanged)
  // Contact maps (see Contact::toVariant); ids nobody loaded knows are left out.
  Q_PROPERTY(QVariantList contacts READ contacts NOTIFY contactsChanged)
  // In the order of `contacts`.
  Q_PROPERTY(QStringList selectedUserIds READ selectedUserIds NOTIFY selectionChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
public:
  explicit GroupPickerViewModel(QObject* parent = nullptr);

  QStringList offeredUserIds() const { return m_offered; }
  void setOfferedUserIds(const QStringList& ids);
  QVariantList contacts() const { return m_contacts; }
  QStringList selectedUserIds() const;
  int selectedCount() const { return int(selectedUserIds().size()); }

  Q_INVOKABLE bool isSelected(const QString& userId) const { return m_selected.contains(userId); }
  Q_INVOKABLE void setSelected(const QString& userId, bool selected);
  Q_INVOKABLE void clearSelection();

Q_SIGNALS:
  void contactsChanged();
  void selectionChanged();

private:
  void contextAttached() override;
  void rebuild();

  QStringList m_offered;
  QVariantList m_contacts;
  QStringList m_contactIds;
  QSet<QString> m_selected;
};

} // namespace murmela::home
