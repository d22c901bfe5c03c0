/*
 * Turns one server's categories and channels into the flat list of rows the sidebar shows, and
 * sends the edits made there to the service. The server store holds the structure: its change
 * signals lead to rebuild, which derives the rows from the store and the collapsed set. Moves and
 * placements of new items write the order to the store first and then save it; the reordering flag
 * keeps a second save from starting, and m_afterSave holds the placements that wait. Edits and
 * deletions leave the store alone and reload the structure on success, guarded by the separate
 * busy flag.
 */
#include "SidebarViewModel.h"

#include "core/ClientContext.h"
#include "core/api/MessageApi.h"
#include "core/api/ServerApi.h"
#include "core/permissions/PermissionChecks.h"
#include "core/session/AuthStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"
#include "i18n/Translate.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace murmela {

using sidebar::DropTarget;
using sidebar::TreeItem;
using sidebar::TreeLayout;

namespace {

// These strings serve both as the kind of a row and as the prefix of its key, and callers pass
// them back as the kind argument. Code that takes a kind compares it with kCategory and treats
// every other value as a channel.
const QString kCategory = QStringLiteral("category");
const QString kChannel = QStringLiteral("channel");

// Packs a drop target into the map that QML carries from dropTarget or the endOf methods to
// moveItem or createItem. targetFrom reads the same three keys and scope words, so the two must
// change together.
QVariantMap targetMap(const DropTarget& target) {
  return {
      {QStringLiteral("scope"), target.inCategory ? QStringLiteral("category") : QStringLiteral("top-level")},
      {QStringLiteral("categoryId"), target.categoryId},
      {QStringLiteral("index"), target.index}};
}

// Reverse of targetMap. An empty map has no scope and gives nullopt, which moveItem takes as no
// move and createItem as no chosen place. With a valid scope, a missing index reads as 0, the
// first slot.
std::optional<DropTarget> targetFrom(const QVariantMap& map) {
  const QString scope = map.value(QStringLiteral("scope")).toString();
  if (scope != QLatin1String("top-level") && scope != QLatin1String("category"))
    return std::nullopt;
  return DropTarget{scope == QLatin1String("category"), map.value(QStringLiteral("categoryId")).toString(),
                    map.value(QStringLiteral("index")).toInt()};
}

std::optional<QString> trimmedOrNull(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

SidebarViewModel::SidebarViewModel(QObject* parent) :
    ContextBound(parent),
    m_rows(new KeyedListModel<SidebarRow>([](const SidebarRow& r) { return r.key; }, this)) {
  // A view can read just the fields that get a role here, so a new SidebarRow field needs its own
  // line.
  m_rows->addRole("key", &SidebarRow::key)
      .addRole("kind", &SidebarRow::kind)
      .addRole("id", &SidebarRow::id)
      .addRole("name", &SidebarRow::name)
      .addRole("type", &SidebarRow::type)
      .addRole("categoryId", &SidebarRow::categoryId)
      .addRole("topic", &SidebarRow::topic)
      .addRole("slowmodeSeconds", &SidebarRow::slowmodeSeconds)
      .addRole("depth", &SidebarRow::depth)
      .addRole("topIndex", &SidebarRow::topIndex)
      .addRole("childIndex", &SidebarRow::childIndex)
      .addRole("childCount", &SidebarRow::childCount)
      .addRole("collapsed", &SidebarRow::collapsed);
}

void SidebarViewModel::contextAttached() {
  ServerStore* servers = context()->servers();
  // Both structure signals name the server that changed; changes to servers other than the shown
  // one are ignored, which spares a rebuild.
  const auto structure = [this](const QString& serverId) {
    if (serverId == m_serverId) {
      rebuild();
      Q_EMIT permissionsChanged();
    }
  };
  connect(servers, &ServerStore::channelsChanged, this, structure);
  connect(servers, &ServerStore::categoriesChanged, this, structure);
  connect(servers, &ServerStore::serversChanged, this, &SidebarViewModel::permissionsChanged);
  connect(context()->authStore(), &AuthStore::userChanged, this, &SidebarViewModel::permissionsChanged);
  // The server id may have been set before the context arrived. The rebuild made then found an
  // empty layout, so rows and permissions are refreshed once more here.
  rebuild();
  Q_EMIT permissionsChanged();
}

void SidebarViewModel::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  // Collapsed categories belong to one server's sidebar.
  m_collapsed.clear();
  // The queue must be emptied before setReordering(false), which would otherwise start its first
  // entry. Those placements belong to the server being left.
  m_afterSave.clear();
  setReordering(false);
  Q_EMIT serverIdChanged();
  rebuild();
  Q_EMIT permissionsChanged();
}

bool SidebarViewModel::isOwner() const {
  if (!context())
    return false;
  const Server* server = context()->servers()->server(m_serverId);
  const std::optional<QString> userId = context()->authStore()->currentUserId();
  return server && userId && server->ownerId == *userId;
}

// Reads the server from the store on each call, so the answer is current but views learn of a
// change only through permissionsChanged. A server not in the store grants nothing, and a missing
// user is passed on as an empty id.
bool SidebarViewModel::has(const QString& permission) const {
  if (!context())
    return false;
  const Server* server = context()->servers()->server(m_serverId);
  if (!server)
    return false;
  const ServerAccess access{server->id, server->ownerId, server->currentUserPermissions};
  return hasServerPermission(&access, permission,
                             context()->authStore()->currentUserId().value_or(QString()));
}

QVariantList SidebarViewModel::slowmodeChoiceList() const {
  QVariantList out;
  for (int seconds : sidebar::slowmodeChoices())
    out.append(seconds);
  return out;
}

QString SidebarViewModel::slowmodeLabel(int seconds) const {
  if (!context())
    return {};
  Localization* text = context()->localization();
  if (seconds <= 0)
    return text->translate(QStringLiteral("channelSidebar.modal.slowmodeOff"));
  if (seconds < 60)
    return text->translate(QStringLiteral("channelSidebar.modal.slowmodeSeconds"), {{"count", seconds}});
  // Minutes are rounded to the nearest and hours are rounded up: 90 seconds gives 1.5 and reads as
  // 2 minutes, 5400 seconds gives 1.5 and reads as 2 hours. Just below the hour, 3599 seconds
  // reads as 60 minutes.
  if (seconds < 3600)
    return text->translate(QStringLiteral("channelSidebar.modal.slowmodeMinutes"),
                           {{"count", int(std::lround(seconds / 60.0))}});
  return text->translate(QStringLiteral("channelSidebar.modal.slowmodeHours"),
                         {{"count", int(std::ceil(seconds / 3600.0))}});
}

TreeLayout SidebarViewModel::currentLayout() const {
  if (!context())
    return {};
  return {context()->servers()->categories(m_serverId), context()->servers()->channels(m_serverId)};
}

// Builds the whole row list again: each top-level item in order, and after an open category its
// children. topLevel supplies only kind and id, so the two hashes give the full records without a
// search through the lists for each item.
void SidebarViewModel::rebuild() {
  const TreeLayout layout = currentLayout();
  QList<SidebarRow> rows;
  const QList<TreeItem> top = sidebar::topLevel(layout);
  QHash<QString, Category> categories;
  for (const Category& c : layout.categories)
    categories.insert(c.id, c);
  QHash<QString, Channel> channels;
  for (const Channel& c : layout.channels)
    channels.insert(c.id, c);
  const auto channelRow = [](const Channel& c, int depth, int topIndex, int childIndex) {
    SidebarRow row;
    // The kind in front keeps the keys of a category and a channel apart even if their ids were
    // equal.
    row.key = kChannel + ':' + c.id;
    row.kind = kChannel;
    row.id = c.id;
    row.name = c.name;
    row.type = c.type;
    // A row at the top level carries no category id, whatever the channel itself says, so the
    // field agrees with where the row is listed.
    row.categoryId = depth > 0 ? c.categoryId.value_or(QString()) : QString();
    row.topic = c.topic;
    row.slowmodeSeconds = c.slowmodeSeconds;
    row.depth = depth;
    row.topIndex = topIndex;
    row.childIndex = childIndex;
    return row;
  };
  // topIndex counts top-level items, not rows. With an open category of two channels first, the
  // next top-level item is at row 3 but has topIndex 1; drop targets rely on this number.
  for (int i = 0; i < top.size(); ++i) {
    const TreeItem& item = top[i];
    if (item.kind == TreeItem::Kind::Channel) {
      rows.append(channelRow(channels.value(item.id), 0, i, 0));
      continue;
    }
    const Category category = categories.value(item.id);
    const QList<Channel> children = sidebar::childrenOf(layout, category.id);
    SidebarRow row;
    row.key = kCategory + ':' + category.id;
    row.kind = kCategory;
    row.id = category.id;
    row.name = category.name;
    row.topIndex = i;
    // Counted before the collapsed check, so a closed category still knows its real size and a
    // channel dropped on it lands after its hidden children.
    row.childCount = int(children.size());
    row.collapsed = m_collapsed.value(category.id);
    rows.append(row);
    if (row.collapsed)
      continue;
    for (int j = 0; j < children.size(); ++j)
      rows.append(channelRow(children[j], 1, i, j));
  }
  m_rows->setItems(rows);
  // The count is stored before treeChanged, its notify signal, so bindings that read it again get
  // the new value.
  m_topLevelCount = int(top.size());
  Q_EMIT treeChanged();
}

void SidebarViewModel::toggleCategory(const QString& categoryId) {
  // A category with no entry counts as open, so its first toggle closes it. Only this hash
  // changes; the store and the service are not told.
  m_collapsed[categoryId] = !m_collapsed.value(categoryId);
  rebuild();
}

// Translates a pointer position into a slot. Indexes refer to the tree as listed, with the dragged
// item still counted. The lower half of a row means the slot after it, so a child with childIndex
// 1 gives index 1 at fraction 0.4 and index 2 at 0.5.
QVariantMap SidebarViewModel::dropTarget(int row, double fraction, const QString& draggedKind) const {
  if (row < 0 || row >= m_rows->size())
    return endOfTopLevel();
  const SidebarRow& r = m_rows->at(row);
  const bool draggingCategory = draggedKind == kCategory;
  const bool lower = fraction >= 0.5;
  if (r.kind == kCategory) {
    // A channel over a category's band joins it at the end; its top edge is the slot before it.
    if (draggingCategory || fraction < 0.25)
      return targetMap({false, {}, r.topIndex + (draggingCategory && lower ? 1 : 0)});
    return targetMap({true, r.id, r.childCount});
  }
  if (r.depth == 0)
    return targetMap({false, {}, r.topIndex + (lower ? 1 : 0)});
  // Categories do not nest, so a category held over a child row gets the empty map, which moveItem
  // turns down.
  if (draggingCategory)
    return {};
  return targetMap({true, r.categoryId, r.childIndex + (lower ? 1 : 0)});
}

QVariantMap SidebarViewModel::endOfTopLevel() const {
  return targetMap({false, {}, m_topLevelCount});
}

// Counts the children from the store instead of the rows, so the result also holds for a collapsed
// category.
QVariantMap SidebarViewModel::endOfCategory(const QString& categoryId) const {
  return targetMap({true, categoryId, int(sidebar::childrenOf(currentLayout(), categoryId).size())});
}

void SidebarViewModel::setReordering(bool on) {
  if (m_reordering == on)
    return;
  m_reordering = on;
  Q_EMIT reorderingChanged();
  // Ending a save starts the next waiting placement. The entry leaves the queue before it runs,
  // because it may call applyAndSave, which raises the flag again; the rest then wait for that
  // save to end.
  if (!on && !m_afterSave.isEmpty())
    m_afterSave.takeFirst()();
}

void SidebarViewModel::setBusy(bool on) {
  if (m_busy == on)
    return;
  m_busy = on;
  Q_EMIT busyChanged();
}

// The refusals come before the store is touched, so false means the tree is unchanged. A true
// result only says the move was applied locally; a failed save is reported later by toast.
bool SidebarViewModel::moveItem(const QString& kind, const QString& id, const QVariantMap& target) {
  if (!context() || m_reordering || !canReorder())
    return false;
  const std::optional<DropTarget> where = targetFrom(target);
  if (!where)
    return false;
  const TreeItem item{kind == kCategory ? TreeItem::Kind::Category : TreeItem::Kind::Channel, id};
  const std::optional<TreeLayout> moved = sidebar::moveItem(currentLayout(), item, *where);
  if (!moved)
    return false;
  applyAndSave(*moved);
  return true;
}

void SidebarViewModel::applyAndSave(const TreeLayout& layout) {
  ServerStore* servers = context()->servers();
  // Kept by value because the user may switch servers before the reply, and the reload must still
  // address the server whose layout was saved.
  const QString serverId = m_serverId;
  // No rebuild is called here; contextAttached ties it to the store's change signals.
  servers->setCategories(serverId, sidebar::sortedCategories(layout.categories));
  servers->setChannels(serverId, sidebar::sortedChannels(layout.channels));
  setReordering(true);
  // The flag holds until the service's structure is read again: a read started before the save may
  // still land and put the old order back, and the next move must start from the saved one.
  const auto settle = [this, serverId] {
    context()->serverStructure()->loadServerStructure(serverId).onEnded(
        [self = QPointer<SidebarViewModel>(this)](bool) {
          // The pointer is checked because the view model may be gone when the read ends. The
          // outcome of the read is ignored, so a failed one also releases the flag instead of
          // blocking moves for good.
          if (self)
            self->setReordering(false);
        });
  };
  context()
      ->serverApi()
      ->reorderChannelLayout(serverId, sidebar::toChannelLayout(layout))
      .then(
          this, [settle](const NoContent&) { settle(); },
          [this, settle](const ApiError& error) {
            qWarning() << "[sidebar] the channel layout was not saved:" << error.status << error.code;
            context()->toasts()->error(translate("channelSidebar.reorderFailed"));
            // Settling after a failure too reads the service's order again, which replaces the
            // unsaved one in the store.
            settle();
          });
}

void SidebarViewModel::reloadStructure() {
  if (context() && !m_serverId.isEmpty())
    context()->serverStructure()->loadServerStructure(m_serverId);
}

QString SidebarViewModel::translate(const char* key) const {
  return context() ? context()->localization()->translate(QString::fromLatin1(key)) : QString();
}

void SidebarViewModel::toastError(const ApiError& error, const QString& fallbackKey) {
  context()->toasts()->error(resolveErrorMessage(context()->localization(), &error, fallbackKey));
}

// Works in two steps: the service creates the item, then a layout save moves it to the chosen
// slot. A blank name, a running request or no context ends the call without createFinished.
void SidebarViewModel::createItem(const QString& kind, const QString& name, const QString& topic,
                                  const QString& channelType, const QString& categoryId,
                                  const QVariantMap& insertTarget) {
  const QString trimmed = name.trimmed();
  if (!context() || m_busy || trimmed.isEmpty())
    return;
  const QString serverId = m_serverId;
  const bool category = kind == kCategory;
  // The new item sorts last until the move places it at the insert target.
  constexpr int last = std::numeric_limits<int>::max();
  std::optional<DropTarget> target = targetFrom(insertTarget);
  // An explicit target wins over categoryId. Without one, a channel with a category goes to that
  // category's end and anything else to the end of the top level, so target is set from here on
  // and place can read it unchecked.
  if (!target) {
    if (!category && !categoryId.isEmpty())
      target = DropTarget{true, categoryId, std::numeric_limits<int>::max()};
    else
      target = DropTarget{false, {}, std::numeric_limits<int>::max()};
  }
  const auto place = [this, serverId, target](const TreeItem& item, const auto& add) {
    // After a switch to another server the placement is dropped, since currentLayout would give
    // the wrong tree. The item itself has already been created.
    if (serverId != m_serverId)
      return;
    // The layout is read when the placement runs, not when it was queued, so it includes the save
    // that finished in between. That is why the item comes as an add function rather than a ready
    // layout.
    TreeLayout layout = currentLayout();
    add(layout);
    const std::optional<TreeLayout> moved = sidebar::moveItem(layout, item, *target);
    // Without the right to order channels the service keeps its own place for the new item.
    if (moved && canReorder())
      applyAndSave(*moved);
    else
      reloadStructure();
  };
  // One layout save at a time: a placement waits for the save in flight.
  const auto placeWhenFree = [this, place](const TreeItem& item, std::function<void(TreeLayout&)> add) {
    if (!m_reordering) {
      place(item, add);
      return;
    }
    m_afterSave.append([place, item, add] { place(item, add); });
  };
  const auto done = [this](bool ok) {
    // Busy falls before the signal, so a listener may start the next creation from its handler;
    // with the order reversed that call would be refused.
    setBusy(false);
    Q_EMIT createFinished(ok);
  };
  setBusy(true);
  if (category) {
    context()
        ->serverApi()
        ->createCategory(serverId, trimmed)
        .then(
            this,
            [placeWhenFree, done](Category created) {
              created.position = last;
              placeWhenFree({TreeItem::Kind::Category, created.id}, [created](TreeLayout& layout) {
                // A reload may already have brought the new category into the store. Removing any
                // entry with its id before appending keeps it from being listed twice.
                layout.categories.erase(std::remove_if(layout.categories.begin(), layout.categories.end(),
                                                       [&](const Category& c) { return c.id == created.id; }),
                                        layout.categories.end());
                layout.categories.append(created);
              });
              // Reports that the item exists. Its placement may still be queued or saving, and a
              // failure there shows up as a toast, not as createFinished(false).
              done(true);
            },
            [this, done](const ApiError& error) {
              toastError(error, QStringLiteral("channelSidebar.createCategoryFailed"));
              done(false);
            });
    return;
  }
  const std::optional<QString> cleanTopic = trimmedOrNull(topic);
  const std::optional<QString> parent =
      categoryId.isEmpty() ? std::nullopt : std::optional<QString>(categoryId);
  context()
      ->serverApi()
      ->createChannel(
          serverId, trimmed, cleanTopic.value_or(QString()),
          channelType == QLatin1String("voice") ? QStringLiteral("voice") : QStringLiteral("text"), parent)
      .then(
          this,
          [placeWhenFree, done](Channel created) {
            created.position = last;
            placeWhenFree({TreeItem::Kind::Channel, created.id}, [created](TreeLayout& layout) {
              layout.channels.erase(std::remove_if(layout.channels.begin(), layout.channels.end(),
                                                   [&](const Channel& c) { return c.id == created.id; }),
                                    layout.channels.end());
              layout.channels.append(created);
            });
            done(true);
          },
          [this, done](const ApiError& error) {
            toastError(error, QStringLiteral("channelSidebar.createChannelFailed"));
            done(false);
          });
}

void SidebarViewModel::saveChannel(const QString& channelId, const QString& name, const QString& topic,
                                   int slowmodeSeconds) {
  const QString trimmed = name.trimmed();
  if (!context() || m_busy || trimmed.isEmpty())
    return;
  // The stored channel is needed for its type, which decides whether slow mode is sent. A channel
  // that is no longer in the store ends the call without manageFinished.
  const QList<Channel> channels = context()->servers()->channels(m_serverId);
  const auto it =
      std::find_if(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == channelId; });
  if (it == channels.end())
    return;
  // Only text channels send a slow-mode value, with negative input raised to 0; other types pass
  // nullopt.
  const std::optional<int> slowmode =
      it->type == QLatin1String("text") ? std::optional<int>(std::max(0, slowmodeSeconds)) : std::nullopt;
  setBusy(true);
  context()
      ->serverApi()
      ->updateChannel(m_serverId, channelId, trimmed, trimmedOrNull(topic).value_or(QString()), slowmode)
      .then(
          this,
          [this](const Channel&) {
            // The reload is started but not awaited, so manageFinished can arrive while the tree
            // still shows the old values.
            reloadStructure();
            setBusy(false);
            Q_EMIT manageFinished(true);
          },
          [this](const ApiError& error) {
            toastError(error, QStringLiteral("channelSidebar.updateChannelFailed"));
            setBusy(false);
            Q_EMIT manageFinished(false);
          });
}

void SidebarViewModel::saveCategory(const QString& categoryId, const QString& name) {
  const QString trimmed = name.trimmed();
  if (!context() || m_busy || trimmed.isEmpty())
    return;
  setBusy(true);
  context()
      ->serverApi()
      ->updateCategory(m_serverId, categoryId, trimmed)
      .then(
          this,
          [this](const Category&) {
            reloadStructure();
            setBusy(false);
            Q_EMIT manageFinished(true);
          },
          [this](const ApiError& error) {
            toastError(error, QStringLiteral("channelSidebar.updateCategoryFailed"));
            setBusy(false);
            Q_EMIT manageFinished(false);
          });
}

// Nothing is removed from the store here: the row stays until the reload after a successful
// delete, so a failure has nothing to put back.
void SidebarViewModel::deleteItem(const QString& kind, const QString& id) {
  if (!context() || m_busy || id.isEmpty())
    return;
  const bool category = kind == kCategory;
  setBusy(true);
  const ApiCall<NoContent> call = category ? context()->serverApi()->deleteCategory(m_serverId, id)
                                           : context()->serverApi()->deleteChannel(m_serverId, id);
  call.then(
      this,
      [this](const NoContent&) {
        reloadStructure();
        setBusy(false);
        Q_EMIT manageFinished(true);
      },
      [this, category](const ApiError& error) {
        toastError(error, category ? QStringLiteral("channelSidebar.deleteCategoryFailed")
                                   : QStringLiteral("channelSidebar.deleteChannelFailed"));
        setBusy(false);
        Q_EMIT manageFinished(false);
      });
}

// Does not touch busy and raises no finished signal, so it can run beside an edit, and the toast
// is the only feedback. An unknown level is dropped before anything is sent.
void SidebarViewModel::setNotificationLevel(const QString& channelId, const QString& level) {
  if (!context() || !sidebar::isNotificationLevel(level))
    return;
  context()
      ->messageApi()
      ->setNotificationLevel(channelId, level)
      .then(
          this,
          [this, level](const NoContent&) {
            static const QHash<QString, QString> done = {
                {"Default", i18nKey("channelSidebar.notifications.success.Default")},
                {"AllMessages", i18nKey("channelSidebar.notifications.success.AllMessages")},
                {"MentionsOnly", i18nKey("channelSidebar.notifications.success.MentionsOnly")},
                {"Nothing", i18nKey("channelSidebar.notifications.success.Nothing")}};
            context()->toasts()->success(context()->localization()->translate(done.value(level)));
          },
          [this](const ApiError& error) {
            toastError(error, QStringLiteral("channelSidebar.notifications.failed"));
          });
}

void SidebarViewModel::setMute(const QString& channelId, const QString& key) {
  if (!context() || !sidebar::isMuteKey(key))
    return;
  // The end of the mute is worked out from the current UTC time at the moment of the call, so it
  // does not depend on the local time zone. As with the notification level, busy is not involved.
  context()
      ->messageApi()
      ->setMute(channelId, sidebar::muteUntil(key, QDateTime::currentDateTimeUtc()))
      .then(
          this,
          [this, key](const NoContent&) {
            static const QHash<QString, QString> done = {
                {"m15", i18nKey("channelSidebar.muteSubmenu.success.m15")},
                {"h1", i18nKey("channelSidebar.muteSubmenu.success.h1")},
                {"h8", i18nKey("channelSidebar.muteSubmenu.success.h8")},
                {"d1", i18nKey("channelSidebar.muteSubmenu.success.d1")},
                {"forever", i18nKey("channelSidebar.muteSubmenu.success.forever")},
                {"clear", i18nKey("channelSidebar.muteSubmenu.success.clear")}};
            context()->toasts()->success(context()->localization()->translate(done.value(key)));
          },
          [this](const ApiError& error) {
            toastError(error, QStringLiteral("channelSidebar.muteSubmenu.failed"));
          });
}

} // namespace murmela
