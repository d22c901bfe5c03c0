#pragma once

#include "ChannelTree.h"
#include "core/ContextBound.h"
#include "core/state/KeyedListModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include <functional>

namespace murmela {

class ClientContext;

// One row of the channel tree as the sidebar lists it: a category, or a channel at depth 0 (top level)
// or 1 (inside a category). Children of a collapsed category are not listed.
struct SidebarRow {
  QString key;
  QString kind; // "category" or "channel"
  QString id;
  QString name;
  QString type; // channels: "text" or "voice"
  QString categoryId;
  std::optional<QString> topic;
  int slowmodeSeconds = 0;
  int depth = 0;
  // Index in the top level (for a child: its category's index), index among its category's children,
  // and, for a category, its number of children.
  int topIndex = 0;
  int childIndex = 0;
  int childCount = 0;
  bool collapsed = false;
};

// The channel sidebar of one server: the tree by categories with collapsing, the permission gates, and
// every change the sidebar makes to the server's channels (create, edit, delete, reorder, notification
// level, mute). Layout changes are optimistic and one at a time; a failure reloads the structure.
class SidebarViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  Q_PROPERTY(murmela::KeyedListModelBase* rows READ rows CONSTANT)
  Q_PROPERTY(int topLevelCount READ topLevelCount NOTIFY treeChanged)
  Q_PROPERTY(bool isOwner READ isOwner NOTIFY permissionsChanged)
  Q_PROPERTY(bool canCreateChannels READ canCreateChannels NOTIFY permissionsChanged)
  Q_PROPERTY(bool canEditChannels READ canEditChannels NOTIFY permissionsChanged)
  Q_PROPERTY(bool canDeleteChannels READ canDeleteChannels NOTIFY permissionsChanged)
  Q_PROPERTY(bool canReorder READ canReorder NOTIFY permissionsChanged)
  Q_PROPERTY(bool reordering READ reordering NOTIFY reorderingChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QVariantList slowmodeChoices READ slowmodeChoiceList CONSTANT)
public:
  explicit SidebarViewModel(QObject* parent = nullptr);

  // Tests set the context directly; in QML it comes from the engine.

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  KeyedListModelBase* rows() const { return m_rows; }
  int topLevelCount() const { return m_topLevelCount; }

  bool isOwner() const;
  bool has(const QString& permission) const;
  bool canCreateChannels() const { return has(QStringLiteral("CreateChannels")); }
  bool canEditChannels() const { return has(QStringLiteral("EditChannels")); }
  bool canDeleteChannels() const { return has(QStringLiteral("DeleteChannels")); }
  bool canReorder() const { return has(QStringLiteral("ManageChannelOrder")); }
  bool reordering() const { return m_reordering; }
  bool busy() const { return m_busy; }
  QVariantList slowmodeChoiceList() const;

  Q_INVOKABLE void toggleCategory(const QString& categoryId);
  Q_INVOKABLE bool isCollapsed(const QString& categoryId) const { return m_collapsed.value(categoryId); }

  // Where a drag of `draggedKind` over the row at `row` lands; `fraction` is the pointer's height in the
  // row from 0 (top) to 1. An empty map when the row is no target for it. Past the last row: row = -1.
  Q_INVOKABLE QVariantMap dropTarget(int row, double fraction, const QString& draggedKind) const;
  // The end of the top level, or of a category.
  Q_INVOKABLE QVariantMap endOfTopLevel() const;
  Q_INVOKABLE QVariantMap endOfCategory(const QString& categoryId) const;
  // Moves and saves the layout; false when nothing was moved (not allowed, busy, or no such move).
  Q_INVOKABLE bool moveItem(const QString& kind, const QString& id, const QVariantMap& target);

  // Creates a channel (kind "channel") or a category and places it at the target (empty: end of the
  // top level, or of `categoryId` when given). Ends with createFinished.
  Q_INVOKABLE void createItem(const QString& kind, const QString& name, const QString& topic,
                              const QString& channelType, const QString& categoryId,
                              const QVariantMap& insertTarget = {});
  Q_INVOKABLE void saveChannel(const QString& channelId, const QString& name, const QString& topic,
                               int slowmodeSeconds);
  Q_INVOKABLE void saveCategory(const QString& categoryId, const QString& name);
  Q_INVOKABLE void deleteItem(const QString& kind, const QString& id);
  Q_INVOKABLE void setNotificationLevel(const QString& channelId, const QString& level);
  Q_INVOKABLE void setMute(const QString& channelId, const QString& key);

  // The slow-mode label of a choice.
  Q_INVOKABLE QString slowmodeLabel(int seconds) const;

Q_SIGNALS:
  void serverIdChanged();
  void treeChanged();
  void permissionsChanged();
  void reorderingChanged();
  void busyChanged();
  void createFinished(bool ok);
  // An edit or delete ended; the dialog closes on success.
  void manageFinished(bool ok);

private:
  void contextAttached() override;
  sidebar::TreeLayout currentLayout() const;
  void rebuild();
  void setReordering(bool on);
  void setBusy(bool on);
  // Writes the layout to the store at once and saves it; a failure reloads the structure.
  void applyAndSave(const sidebar::TreeLayout& layout);
  void reloadStructure();
  QString translate(const char* key) const;
  void toastError(const ApiError& error, const QString& fallbackKey);

  QString m_serverId;
  KeyedListModel<SidebarRow>* m_rows;
  QHash<QString, bool> m_collapsed;
  int m_topLevelCount = 0;
  bool m_reordering = false;
  // Placements of new items waiting for the layout save in flight.
  QList<std::function<void()>> m_afterSave;
  bool m_busy = false;
};

} // namespace murmela
