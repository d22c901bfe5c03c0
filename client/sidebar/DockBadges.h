#pragma once

#include "core/ContextBound.h"
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace murmela {

class ClientContext;

// The counts the server dock shows: the home button's total (unread notifications and every channel's
// unread messages) and, per server, the unread messages and mentions of its loaded channels.
class DockBadges : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int homeCount READ homeCount NOTIFY changed)
  // Changes whenever any count may have changed; bindings read it to be evaluated again.
  Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
  explicit DockBadges(QObject* parent = nullptr);

  int homeCount() const;
  int revision() const { return m_revision; }
  Q_INVOKABLE int serverUnread(const QString& serverId) const;
  Q_INVOKABLE int serverMentions(const QString& serverId) const;

Q_SIGNALS:
  void changed();

private:
  void contextAttached() override;
  void bump();
  int m_revision = 0;
};

} // namespace murmela
