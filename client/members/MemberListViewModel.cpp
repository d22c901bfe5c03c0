/*
 * Builds the flat rows of the member list, group headers and members mixed, for the server that is
 * set. Store signals refresh the local copies of the directory and the roles where needed and end
 * in regroup(), which groups all members and makes rows for the first m_limit of them. showMore()
 * first raises that limit over members already held and asks for another page only when none are
 * left. Without a context the methods do nothing or return empty values.
 */
#include "MemberListViewModel.h"

#include "OrderedRows.h"
#include "core/ClientContext.h"
#include "core/permissions/PermissionChecks.h"
#include "core/session/AuthStore.h"
#include "core/session/Presence.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/session/PresenceService.h"
#include "core/settings/SettingsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/ServerStore.h"
#include "i18n/Formatting.h"
#include "i18n/Localization.h"
#include "shell/Navigation.h"

namespace murmela::members {

namespace {

// Counted in members; headers come on top.
constexpr int firstSlice = 120;
constexpr int sliceStep = 80;

} // namespace

MemberListViewModel::MemberListViewModel(QObject* parent) :
    ContextBound(parent),
    m_rows(new KeyedListModel<MemberRow>([](const MemberRow& r) { return r.key; }, this)) {
  m_rows->addRole("rowKey", &MemberRow::key)
      .addRole("header", &MemberRow::header)
      .addRole("title", &MemberRow::title)
      .addRole("userId", &MemberRow::userId)
      .addRole("label", &MemberRow::label)
      .addRole("username", &MemberRow::username)
      .addRole("avatarUrl", &MemberRow::avatarUrl)
      .addRole("status", &MemberRow::status)
      .addRole("statusLabel", &MemberRow::statusLabel)
      .addRole("statusLine", &MemberRow::statusLine)
      .addRole("nameColor", &MemberRow::nameColor)
      .addRole("isBot", &MemberRow::isBot);
}

// Connects the stores and loads once at the end, since the server id may have been set before
// there was a context. The connections have this object as receiver and end with it.
void MemberListViewModel::contextAttached() {
  ClientContext* c = context();
  ServerStore* servers = c->servers();
  connect(servers, &ServerStore::memberDirectoryChanged, this, [this](const QString& serverId) {
    if (serverId != m_serverId)
      return;
    m_directory = context()->servers()->memberDirectory(m_serverId);
    regroup();
  });
  // The members are the same, but loading and completeness decide the header counts and the
  // footer.
  connect(servers, &ServerStore::memberDirectoryStateChanged, this, [this](const QString& serverId) {
    if (serverId == m_serverId)
      regroup();
  });
  connect(servers, &ServerStore::rolesChanged, this, [this](const QString& serverId) {
    if (serverId != m_serverId)
      return;
    m_roles = context()->servers()->roles(m_serverId);
    // The cached colors were worked out from the old roles.
    m_colors.clear();
    regroup();
  });
  // The inputs behind these signals are read anew by each regroup(), so there is no copy to
  // refresh first.
  connect(c->hubStatus(), &HubStatusStore::statusChanged, this, &MemberListViewModel::regroup);
  connect(c->presencePreference(), &PresencePreferenceStore::preferenceChanged, this,
          &MemberListViewModel::regroup);
  connect(c->authStore(), &AuthStore::userChanged, this, &MemberListViewModel::regroup);
  connect(c->settings(), &SettingsStore::localMutedUsersByServerChanged, this, &MemberListViewModel::regroup);
  connect(c->localization(), &Localization::languageChanged, this, &MemberListViewModel::regroup);
  reload();
}

void MemberListViewModel::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  Q_EMIT serverIdChanged();
  reload();
}

void MemberListViewModel::reload() {
  // Zero tells regroup() to begin again with the first slice.
  m_limit = 0;
  if (!context())
    return;
  m_directory = context()->servers()->memberDirectory(m_serverId);
  m_roles = context()->servers()->roles(m_serverId);
  m_colors.clear();
  // A new server starts from an empty list rather than moving the old server's rows around.
  m_rows->clear();
  regroup();
}

bool MemberListViewModel::loading() const {
  if (!context())
    return false;
  const auto state = context()->servers()->memberDirectoryState(m_serverId);
  // A server without a directory state is neither loading nor complete.
  return state && state->loading;
}

bool MemberListViewModel::complete() const {
  if (!context())
    return false;
  const auto state = context()->servers()->memberDirectoryState(m_serverId);
  // No next cursor means that the last page has been read; a running load still keeps the list
  // incomplete.
  return state && !state->nextCursor && !state->loading;
}

// The order of the checks matters: a running load hides the other two, and members already held
// are offered before another page is fetched.
QString MemberListViewModel::footer() const {
  if (loading())
    return QStringLiteral("loading");
  if (m_limit < m_total)
    return QStringLiteral("render");
  if (!context())
    return {};
  const auto state = context()->servers()->memberDirectoryState(m_serverId);
  return state && state->nextCursor ? QStringLiteral("fetch") : QString();
}

QString MemberListViewModel::footerText() const {
  const QString which = footer();
  if (which.isEmpty() || !context())
    return {};
  const Localization* l10n = context()->localization();
  if (which == QLatin1String("loading"))
    return l10n->translate(QStringLiteral("common.loading"));
  return l10n->translate(which == QLatin1String("render") ? QStringLiteral("members.loadMore.render")
                                                          : QStringLiteral("members.loadMore.fetch"));
}

void MemberListViewModel::showMore() {
  if (!context())
    return;
  if (m_limit < m_total) {
    // With 300 members held, the limit goes 120, 200, 280 and then 300.
    m_limit = std::min(m_limit + sliceStep, m_total);
    regroup();
    return;
  }
  const auto state = context()->servers()->memberDirectoryState(m_serverId);
  // loadMoreMembers() takes no server id, so it is called only while this list's server is the
  // active one.
  if (state && state->nextCursor && !state->loading && context()->servers()->activeServerId() == m_serverId)
    Navigation::of(context())->loadMoreMembers();
}

// Members with the same roles share a color, so it is computed once per role list. The key is the
// ids in their given order, such as "r1,r2"; the same roles in another order get an entry of their
// own.
QString MemberListViewModel::colorOf(const Member& member) {
  const QString signature = member.roleIds.join(QLatin1Char(','));
  const auto it = m_colors.constFind(signature);
  if (it != m_colors.cend())
    return *it;
  QList<RoleRecord> roles;
  roles.reserve(m_roles.size());
  for (const Role& role : m_roles)
    roles.append({role.id, role.name, role.position, role.isSystemDefault, role.permissions,
                  role.colorHex.value_or(QString()), role.displaySeparately});
  const QString color = memberColor(MemberRecord{member.userId, member.roleIds}, roles);
  m_colors.insert(signature, color);
  return color;
}

void MemberListViewModel::regroup() {
  if (!context())
    return;
  ClientContext* c = context();
  const Localization* l10n = c->localization();
  // Has to precede the grouping, or the labels would be sorted with keys of the previous language.
  m_order.setLanguage(l10n->currentLanguage());
  const std::optional<User>& user = c->authStore()->user();
  // With nobody signed in the id stays empty, and every member shows the status of their record.
  const OwnPresence own{user ? user->id : QString(), c->presence()->ownDisplayedStatus()};

  m_total = int(m_directory.size());
  // From 0, 300 members give 120 and 50 give 50; a limit of 200 shrinks to 150 when only 150
  // members remain. An empty directory leaves it at 0, so the first slice is chosen once members
  // arrive.
  if (m_limit == 0 || m_limit > m_total)
    m_limit = std::min(m_total, m_limit == 0 ? firstSlice : m_total);

  // The groups hold pointers into m_directory, which must not change until the rows are built.
  const QList<MemberGroup> groups = groupMembers(m_directory, m_roles, own, m_order);
  // Until the last page is in, group sizes would be too low, so headers go without a number.
  const bool counted = complete();
  const QString serverMuted = l10n->translate(QStringLiteral("members.status.serverMuted"));
  const QString localMuted = l10n->translate(QStringLiteral("members.status.localMuted"));
  QHash<QString, QString> statusLabels;
  // These four are all that shownStatus() can return, so the lookup below finds a label for each
  // row.
  for (const char* status : {"online", "idle", "dnd", "offline"}) {
    const QString s = QString::fromLatin1(status);
    statusLabels.insert(s, l10n->translate(presence::labelKey(s)));
  }

  QList<MemberRow> rows;
  // Counts members, not headers. With a limit of 120 and groups of 100 and 50, the second group
  // shows 20 rows.
  int budget = m_limit;
  for (const MemberGroup& group : groups) {
    if (budget <= 0)
      break;
    MemberRow header;
    // The prefixes "group:" and "member:" keep the two kinds of row from sharing a key in the one
    // model.
    header.key = QStringLiteral("group:") + group.key();
    header.header = true;
    header.title = group.kind == MemberGroup::Kind::Role ? group.roleName
                   : group.kind == MemberGroup::Kind::Online
                       ? l10n->translate(QStringLiteral("members.group.online"))
                       : l10n->translate(QStringLiteral("members.group.offline"));
    // Shows the size of the whole group, even when the limit cuts its rows short.
    if (counted)
      header.title += QStringLiteral(" — ") + formatNumber(group.members.size(), l10n->currentLanguage());
    rows.append(header);
    for (const Member* member : group.members.mid(0, budget)) {
      MemberRow row;
      row.key = QStringLiteral("member:") + member->userId;
      row.userId = member->userId;
      row.label = memberLabel(*member);
      row.username = member->username;
      row.avatarUrl = member->avatarUrl.value_or(QString());
      row.status = shownStatus(*member, own);
      row.statusLabel = statusLabels.value(row.status);
      // A mute by the server takes precedence over a local one, and either replaces the status
      // text.
      row.statusLine = member->isMuted                                                   ? serverMuted
                       : c->settings()->isMemberLocallyMuted(m_serverId, member->userId) ? localMuted
                                                                                         : row.statusLabel;
      row.nameColor = colorOf(*member);
      row.isBot = member->isBot;
      rows.append(row);
    }
    // Subtracts the full size, so a group that was cut short leaves zero or less and ends the
    // loop. In the example above, 20 minus 50 gives -30.
    budget -= int(group.members.size());
  }
  setRowsInOrder<MemberRow>(*m_rows, std::move(rows), [](const MemberRow& r) { return r.key; });
  // Sent after each regrouping, even if the rows are the same, because the footer and the
  // completeness may have changed without them.
  Q_EMIT stateChanged();
}

} // namespace murmela::members
