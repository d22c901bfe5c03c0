#pragma once

#include "core/ContextBound.h"

#include <QObject>
#include <QQmlEngine>

namespace murmela {

// The user's own preferences in the open server (the server tab of the user settings): whether mentions
// there notify. A switch flips the stored value at once and puts it back when the service refuses it.
class ServerSettingsViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  // A server is open in the workspace.
  Q_PROPERTY(bool available READ isAvailable NOTIFY changed)
  // The open server and the user's own member entry in it are loaded.
  Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)
  Q_PROPERTY(QString serverId READ serverId NOTIFY changed)
  Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
  Q_PROPERTY(bool mentionsEnabled READ mentionsEnabled NOTIFY changed)
  Q_PROPERTY(bool saving READ isSaving NOTIFY changed)
public:
  explicit ServerSettingsViewModel(QObject* parent = nullptr);

  bool isAvailable() const;
  bool isLoaded() const;
  QString serverId() const;
  QString serverName() const;
  bool mentionsEnabled() const;
  bool isSaving() const { return !m_saving.isEmpty(); }

  Q_INVOKABLE void setMentionsEnabled(bool enabled);

Q_SIGNALS:
  void changed();

private:
  void contextAttached() override;
  std::optional<bool> ownMentionsEnabled(const QString& serverId) const;

  // The server whose change is on its way, if any.
  QString m_saving;
};

} // namespace murmela
