#pragma once

#include "MemberGrouping.h"
#include "core/ContextBound.h"
#include "core/state/KeyedListModel.h"

namespace murmela::members {

// One row of the member list: a group title or a member card.
struct MemberRow {
  QString key; // "group:<group key>" or "member:<userId>"
  bool header = false;
  QString title; // headers: the group title, with its size once the directory is complete
  QString userId;
  QString label;
  QString username;
  QString avatarUrl;
  QString status; // as shown: online, idle, dnd or offline
  QString statusLabel;
  QString statusLine;
  QString nameColor; // empty: the default text colour
  bool isBot = false;
};

// The member list of a server: the loaded member directory grouped by hoisted role and presence,
// rendered in slices that grow as the list is scrolled, and paged from the service once every loaded
// member is shown. Rows change one by one, so a presence change does not rebuild the view.
class MemberListViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  Q_PROPERTY(murmela::KeyedListModelBase* rows READ rows CONSTANT)
  Q_PROPERTY(int renderLimit READ renderLimit NOTIFY stateChanged)
  Q_PROPERTY(int total READ total NOTIFY stateChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  // "" (no button), "loading", "render" (more loaded than shown) or "fetch" (more on the service).
  Q_PROPERTY(QString footer READ footer NOTIFY stateChanged)
  Q_PROPERTY(QString footerText READ footerText NOTIFY stateChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
public:
  explicit MemberListViewModel(QObject* parent = nullptr);

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  KeyedListModelBase* rows() const { return m_rows; }
  const KeyedListModel<MemberRow>& rowModel() const { return *m_rows; }
  int renderLimit() const { return m_limit; }
  int total() const { return m_total; }
  bool loading() const;
  QString footer() const;
  QString footerText() const;
  bool empty() const { return m_total == 0; }

  // The list reached its end (or cannot scroll), or the button was pressed: shows 80 more members, or,
  // when all loaded ones show, asks for the next directory page.
  Q_INVOKABLE void showMore();

Q_SIGNALS:
  void serverIdChanged();
  void stateChanged();

private:
  void contextAttached() override;
  // Starts the list over for the current server.
  void reload();
  void regroup();
  bool complete() const;
  QString colorOf(const Member& member);

  KeyedListModel<MemberRow>* m_rows;
  QString m_serverId;
  QList<Member> m_directory;
  QList<Role> m_roles;
  LabelOrder m_order;
  // Name colours by the member's role ids, until the roles change.
  QHash<QString, QString> m_colors;
  int m_limit = 0;
  int m_total = 0;
};

} // namespace murmela::members
