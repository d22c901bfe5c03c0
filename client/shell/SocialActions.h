#pragma once

#include "core/api/ApiCall.h"
#include "core/api/SocialRecords.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace murmela {

class ClientContext;

// What the screens do with other people: server invites, blocks, joining by an invite code and new
// groups. Each ends with a toast, and where it leads somewhere, by moving the workspace there.
class SocialActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool newGroupDialogOpen READ newGroupDialogOpen NOTIFY newGroupDialogOpenChanged)
  Q_PROPERTY(bool creatingGroup READ creatingGroup NOTIFY creatingGroupChanged)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit SocialActions(ClientContext* context);
  static SocialActions* create(QQmlEngine* qml, QJSEngine* js);
  // The one of a client layer, made on first use.
  static SocialActions* of(ClientContext* context);

  ApiCall<NoContent> inviteToServer(const UserSummary& user, const QString& serverId);
  ApiCall<NoContent> setUserBlocked(const UserSummary& user, bool blocked);
  // An invite code typed in the home space; failures are shown and passed on.
  ApiCall<NoContent> joinInviteFromHome(const QString& code);

  // The new-group dialog.
  bool newGroupDialogOpen() const { return m_newGroupDialogOpen; }
  bool creatingGroup() const { return m_creatingGroup; }
  Q_INVOKABLE void openNewGroupDialog();
  Q_INVOKABLE void closeNewGroupDialog();
  ApiCall<ConversationSummary> createGroup(const QStringList& memberUserIds, const QString& name);
  Q_INVOKABLE void submitNewGroup(const QStringList& memberUserIds, const QString& name);

Q_SIGNALS:
  void newGroupDialogOpenChanged();
  void creatingGroupChanged();

private:
  QString displayName(const UserSummary& user) const;

  ClientContext* m_context;
  bool m_newGroupDialogOpen = false;
  bool m_creatingGroup = false;
};

} // namespace murmela
