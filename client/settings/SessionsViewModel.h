#pragma once

#include "core/ContextBound.h"
#include "core/api/AuthRecords.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QVariant>

namespace murmela {

class ClientContext;

// The account's active sign-ins (the security tab of the user settings): the list, revoking one and revoking
// all others.
class SessionsViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
  Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)
  // Shown in place of the list when loading failed.
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // Rows: id, device, ipAddress, lastSeenAt, isCurrent, revoking.
  Q_PROPERTY(QVariantList sessions READ sessions NOTIFY changed)
  Q_PROPERTY(bool revokingOthers READ isRevokingOthers NOTIFY changed)
  Q_PROPERTY(bool canRevokeOthers READ canRevokeOthers NOTIFY changed)
public:
  explicit SessionsViewModel(QObject* parent = nullptr);

  bool isLoading() const { return m_loading; }
  bool isLoaded() const { return m_loaded; }
  QString error() const { return m_error; }
  QVariantList sessions() const;
  bool isRevokingOthers() const { return m_revokingOthers; }
  bool canRevokeOthers() const { return m_loaded && m_entries.size() > 1 && !m_revokingOthers; }
  const QList<SessionEntry>& entries() const { return m_entries; }

  // The device text of a row: its label, else its user agent, else "unknown device".
  QString deviceText(const SessionEntry& entry) const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void revoke(const QString& id);
  Q_INVOKABLE void revokeOthers();

Q_SIGNALS:
  void changed();

private:
  void completed() override;

  bool m_loading = false;
  bool m_loaded = false;
  QString m_error;
  QList<SessionEntry> m_entries;
  QSet<QString> m_revoking;
  bool m_revokingOthers = false;
};

} // namespace murmela
