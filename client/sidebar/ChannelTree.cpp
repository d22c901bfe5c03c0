#include "ChannelTree.h"

#include <QCollator>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace murmela::sidebar {

namespace {

bool idLess(const QString& a, const QString& b) {
  static const QCollator collator;
  return collator.compare(a, b) < 0;
}

template <typename T> bool orderLess(const T& a, const T& b) {
  if (a.position != b.position)
    return a.position < b.position;
  return idLess(a.id, b.id);
}

QSet<QString> categoryIds(const TreeLayout& layout) {
  QSet<QString> ids;
  for (const Category& c : layout.categories)
    ids.insert(c.id);
  return ids;
}

bool isTopLevel(const Channel& channel, const QSet<QString>& categories) {
  return !channel.categoryId || channel.categoryId->isEmpty() || !categories.contains(*channel.categoryId);
}

} // namespace

QList<Category> sortedCategories(QList<Category> categories) {
  std::stable_sort(categories.begin(), categories.end(), orderLess<Category>);
  return categories;
}

QList<Channel> sortedChannels(QList<Channel> channels) {
  std::stable_sort(channels.begin(), channels.end(), orderLess<Channel>);
  return channels;
}

QList<TreeItem> topLevel(const TreeLayout& layout) {
  struct Entry {
    TreeItem item;
    int position;
  };
  const QSet<QString> categories = categoryIds(layout);
  QList<Entry> entries;
  for (const Category& c : layout.categories)
    entries.append({{TreeItem::Kind::Category, c.id}, c.position});
  for (const Channel& c : layout.channels) {
    if (isTopLevel(c, categories))
      entries.append({{TreeItem::Kind::Channel, c.id}, c.position});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.position != b.position)
      return a.position < b.position;
    return idLess(a.item.id, b.item.id);
  });
  QList<TreeItem> out;
  out.reserve(entries.size());
  for (const Entry& e : entries)
    out.append(e.item);
  return out;
}

QList<Channel> childrenOf(const TreeLayout& layout, const QString& categoryId) {
  QList<Channel> out;
  for (const Channel& c : layout.channels) {
    if (c.categoryId && *c.categoryId == categoryId)
      out.append(c);
  }
  return sortedChannels(out);
}

std::optional<TreeLayout> moveItem(const TreeLayout& layout, const TreeItem& moved,
                                   const DropTarget& target) {
  QList<TreeItem> top = topLevel(layout);
  QHash<QString, QStringList> children;
  for (const Category& c : layout.categories) {
    QStringList ids;
    for (const Channel& ch : childrenOf(layout, c.id))
      ids.append(ch.id);
    children.insert(c.id, ids);
  }

  // Take the item out, remembering where it came from.
  int fromTop = -1;
  QString fromCategory;
  int fromChild = -1;
  fromTop = int(top.indexOf(moved));
  if (fromTop >= 0) {
    top.removeAt(fromTop);
  } else if (moved.kind == TreeItem::Kind::Channel) {
    for (auto it = children.begin(); it != children.end(); ++it) {
      const int at = int(it->indexOf(moved.id));
      if (at >= 0) {
        fromCategory = it.key();
        fromChild = at;
        it->removeAt(at);
        break;
      }
    }
  }
  if (fromTop < 0 && fromChild < 0)
    return std::nullopt;

  if (!target.inCategory) {
    int index = std::clamp(target.index, 0, int(top.size()) + (fromTop >= 0 ? 1 : 0));
    if (fromTop >= 0 && fromTop < index)
      --index;
    top.insert(std::clamp(index, 0, int(top.size())), moved);
  } else {
    if (moved.kind == TreeItem::Kind::Category || !children.contains(target.categoryId))
      return std::nullopt;
    QStringList& list = children[target.categoryId];
    const bool sameCategory = fromChild >= 0 && fromCategory == target.categoryId;
    int index = std::clamp(target.index, 0, int(list.size()) + (sameCategory ? 1 : 0));
    if (sameCategory && fromChild < index)
      --index;
    list.insert(std::clamp(index, 0, int(list.size())), moved.id);
  }

  // Renumber from the lists.
  QHash<QString, int> categoryPosition;
  QHash<QString, std::pair<std::optional<QString>, int>> channelPlace;
  for (int i = 0; i < top.size(); ++i) {
    if (top[i].kind == TreeItem::Kind::Category)
      categoryPosition.insert(top[i].id, i);
    else
      channelPlace.insert(top[i].id, {std::nullopt, i});
  }
  for (auto it = children.cbegin(); it != children.cend(); ++it) {
    for (int j = 0; j < it->size(); ++j)
      channelPlace.insert(it->at(j), {it.key(), j});
  }
  TreeLayout out = layout;
  for (Category& c : out.categories)
    c.position = categoryPosition.value(c.id, c.position);
  for (Channel& c : out.channels) {
    const auto place = channelPlace.constFind(c.id);
    if (place == channelPlace.cend())
      continue;
    c.categoryId = place->first;
    c.position = place->second;
  }
  return out;
}

ChannelLayout toChannelLayout(const TreeLayout& layout) {
  ChannelLayout out;
  for (const Category& c : layout.categories)
    out.categories.append({c.id, c.position});
  for (const Channel& c : layout.channels)
    out.channels.append({c.id, c.categoryId, c.position});
  return out;
}

int homeBadgeCount(int unreadNotifications, const QList<int>& channelUnreadCounts) {
  int total = std::max(0, unreadNotifications);
  for (int count : channelUnreadCounts)
    total += std::max(0, count);
  return total;
}

QString inviteCodeFromText(const QString& text) {
  const QString trimmed = text.trimmed();
  static const QRegularExpression link(QStringLiteral("invite/([^/?#]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = link.match(trimmed);
  return match.hasMatch() ? match.captured(1) : trimmed;
}

namespace {
const QList<std::pair<QString, qint64>>& muteMinutes() {
  static const QList<std::pair<QString, qint64>> table = {{QStringLiteral("m15"), 15},
                                                          {QStringLiteral("h1"), 60},
                                                          {QStringLiteral("h8"), 480},
                                                          {QStringLiteral("d1"), 1440},
                                                          {QStringLiteral("forever"), 100LL * 365 * 1440}};
  return table;
}
} // namespace

std::optional<QString> muteUntil(const QString& key, const QDateTime& now) {
  for (const auto& [name, minutes] : muteMinutes()) {
    if (name == key)
      return now.toUTC().addSecs(minutes * 60).toString(Qt::ISODateWithMs);
  }
  return std::nullopt;
}

bool isMuteKey(const QString& key) {
  return key == QLatin1String("clear") || std::any_of(muteMinutes().begin(), muteMinutes().end(),
                                                      [&](const auto& e) { return e.first == key; });
}

bool isNotificationLevel(const QString& level) {
  static const QStringList levels = {QStringLiteral("Default"), QStringLiteral("AllMessages"),
                                     QStringLiteral("MentionsOnly"), QStringLiteral("Nothing")};
  return levels.contains(level);
}

QList<int> slowmodeChoices() {
  return {0, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 21600};
}

} // namespace murmela::sidebar
