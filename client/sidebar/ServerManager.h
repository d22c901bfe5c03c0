#pragma once

#include "core/ContextBound.h"
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace murmela {

class ApiError;
class ClientContext;

// A server membership's life cycle as the dock, the sidebar and the create-or-join dialog run it:
// creating a server, joining one by an invite code or link, and leaving or deleting one after its
// confirmation. One flow at a time; errors of the dialog flows stay in `error`.
class ServerManager : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
  explicit ServerManager(QObject* parent = nullptr);

  bool busy() const { return m_busy; }
  QString error() const { return m_error; }
  Q_INVOKABLE void clearError();

  // The server is added to the list, not opened. Ends with finished(ok).
  Q_INVOKABLE void createServer(const QString& name);
  Q_INVOKABLE void joinServer(const QString& codeOrLink);
  // The owner deletes, anyone else leaves. From the dock (`fromDock`) the next server opens when the
  // removed one was on screen; from the sidebar the home space opens.
  Q_INVOKABLE void removeServer(const QString& serverId, bool fromDock);

  Q_INVOKABLE bool isOwner(const QString& serverId) const;
  // Deleting needs the server's name typed exactly (after trimming, letter case included).
  Q_INVOKABLE static bool deleteConfirmed(const QString& typed, const QString& serverName);
  // The dock's settings item: the owner, or "ManageServerSettings" or "ManageRoles" in the server's own list.
  Q_INVOKABLE bool canOpenSettings(const QString& serverId) const;

Q_SIGNALS:
  void busyChanged();
  void errorChanged();
  void finished(bool ok);

private:
  void setBusy(bool on);
  void setError(const QString& text);
  void fail(const ApiError& error, const QString& fallbackKey);

  bool m_busy = false;
  QString m_error;
};

} // namespace murmela
