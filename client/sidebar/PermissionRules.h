#pragma once

#include "core/ContextBound.h"
#include "core/permissions/PermissionRecords.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace murmela {

class ClientContext;

// The permission rules of one channel or category: loads the overrides, lets the dialog add rules for a
// role or a member, flip permissions between allowed, denied and unset, and saves the rules that set
// anything. The everyone rule is always first and cannot be removed.
class PermissionRules : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList rules READ rules NOTIFY rulesChanged)
  Q_PROPERTY(QVariantList roleChoices READ roleChoices NOTIFY rulesChanged)
  Q_PROPERTY(QVariantList memberChoices READ memberChoices NOTIFY rulesChanged)
  // Every server permission as {name, label}.
  Q_PROPERTY(QVariantList permissions READ permissions CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY busyChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
public:
  explicit PermissionRules(QObject* parent = nullptr);

  QVariantList rules() const;
  QVariantList roleChoices() const;
  QVariantList memberChoices() const;
  QVariantList permissions() const;
  bool loading() const { return m_loading; }
  bool saving() const { return m_saving; }
  const QList<PermissionOverwrite>& overrides() const { return m_rules; }

  // kind: "channel" or "category". Ends with loaded(ok).
  Q_INVOKABLE void load(const QString& serverId, const QString& kind, const QString& id);
  Q_INVOKABLE void addRole(const QString& roleId);
  Q_INVOKABLE void addMember(const QString& userId);
  Q_INVOKABLE void removeRule(int index);
  // Turns the permission on in the allow (or deny) group and off in the other; on again turns it off.
  Q_INVOKABLE void toggle(int index, const QString& permission, bool allow);
  // Replaces the overrides with the rules that allow or deny something. Ends with saved(ok).
  Q_INVOKABLE void save();

Q_SIGNALS:
  void rulesChanged();
  void busyChanged();
  void loaded(bool ok);
  void saved(bool ok);

private:
  void setBusy(bool loading, bool saving);
  QString label(const PermissionOverwrite& rule) const;

  QString m_serverId;
  QString m_kind;
  QString m_id;
  QList<PermissionOverwrite> m_rules;
  bool m_loading = false;
  bool m_saving = false;
  quint64 m_request = 0;
};

} // namespace murmela
