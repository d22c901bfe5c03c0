#pragma once

#include "core/api/ServerApi.h"
#include "core/api/ServerRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace murmela::sidebar {

// One entry of the tree's top level, or a category's child.
struct TreeItem {
  enum class Kind { Category, Channel };
  Kind kind = Kind::Channel;
  QString id;
  bool operator==(const TreeItem&) const = default;
};

// Where a dragged item lands: the top level, or inside a category; `index` is the slot before the item
// now at that index.
struct DropTarget {
  bool inCategory = false;
  QString categoryId;
  int index = 0;
  bool operator==(const DropTarget&) const = default;
};

// A server's categories and channels as one unit, the way a move rewrites them.
struct TreeLayout {
  QList<Category> categories;
  QList<Channel> channels;
};

// Position ascending, ties by id.
QList<Category> sortedCategories(QList<Category> categories);
QList<Channel> sortedChannels(QList<Channel> channels);
// The merge of the categories and the channels without (a known) category, in order.
QList<TreeItem> topLevel(const TreeLayout& layout);
// A category's channels, in order.
QList<Channel> childrenOf(const TreeLayout& layout, const QString& categoryId);

// Moves the item to the target and renumbers every position from 0; nullopt when the move is not
// possible (unknown item or category, a category into a category).
std::optional<TreeLayout> moveItem(const TreeLayout& layout, const TreeItem& moved, const DropTarget& target);
// The complete request body of the layout call.
ChannelLayout toChannelLayout(const TreeLayout& layout);

// The home button's count: unread notifications and every channel's unread messages (negatives as 0).
int homeBadgeCount(int unreadNotifications, const QList<int>& channelUnreadCounts);

// The invite code in pasted text: the part after "invite/" (any case) up to "/", "?" or "#", else the
// trimmed text as it is.
QString inviteCodeFromText(const QString& text);

// The end of a timed mute for a key of the mute menu (m15, h1, h8, d1, forever) as ISO 8601 UTC time;
// nullopt for "clear" and unknown keys.
std::optional<QString> muteUntil(const QString& key, const QDateTime& now);
bool isMuteKey(const QString& key);
bool isNotificationLevel(const QString& level);

// The slow-mode choices in seconds.
QList<int> slowmodeChoices();

} // namespace murmela::sidebar
