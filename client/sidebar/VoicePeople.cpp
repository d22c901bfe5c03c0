/*
 * Answers the sidebar's questions about people in voice channels and runs the actions of their
 * menu. The answers are computed on each call from the stores in the client context, with the
 * decisions on marks and invite candidates left to the functions in VoicePersonRules. Changes in
 * those stores lead to bump(), which tells bindings to ask again. invite() and setBlocked() each
 * hold the id they are working on until the reply arrives, and that id doubles as the guard
 * against a second request of the same kind.
 */
#include "VoicePeople.h"

#include "VoicePersonRules.h"
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/KeyedListModel.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "i18n/Formatting.h"
#include "i18n/Localization.h"
#include "shell/SocialActions.h"

#include <algorithm>

namespace murmela {

namespace {

// Keys missing from the map become empty strings. An empty avatar address is not stored, so the
// field keeps its default and does not pass for a real picture.
UserSummary summaryFrom(const QVariantMap& person) {
  UserSummary user;
  user.userId = person.value(QStringLiteral("userId")).toString();
  user.username = person.value(QStringLiteral("username")).toString();
  user.displayName = person.value(QStringLiteral("displayName")).toString();
  const QString avatar = person.value(QStringLiteral("avatarUrl")).toString();
  if (!avatar.isEmpty())
    user.avatarUrl = avatar;
  return user;
}

} // namespace

VoicePeople::VoicePeople(QObject* parent) : ContextBound(parent) {}

void VoicePeople::contextAttached() {
  ServerStore* servers = context()->servers();
  // Invite candidates read every server's member list, so any server's change counts.
  connect(servers, &ServerStore::membersChanged, this, &VoicePeople::bump);
  connect(servers, &ServerStore::serversChanged, this, &VoicePeople::bump);
  connect(context()->authStore(), &AuthStore::userChanged, this, &VoicePeople::bump);
  // isBlocked() reads the blocked list, whose length changes when someone is blocked or unblocked.
  connect(context()->friends()->blockedModel(), &KeyedListModelBase::countChanged, this, &VoicePeople::bump);
  bump();
}

void VoicePeople::bump() {
  // A call to an invokable method gives a QML binding nothing to watch; reading this counter next
  // to the call makes the binding run again.
  ++m_revision;
  Q_EMIT changed();
}

void VoicePeople::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  Q_EMIT serverIdChanged();
  bump();
}

QString VoicePeople::currentUserId() const {
  return context() ? context()->authStore()->currentUserId().value_or(QString()) : QString();
}

QVariantMap VoicePeople::person(const QString& userId) const {
  QVariantMap out{{"loaded", false}, {"isBot", false}, {"serverMuted", false}};
  if (!context())
    return out;
  // The account's own avatar goes in first, so it is there before the member list has loaded. A
  // member avatar found below replaces it; a member without one leaves it in place.
  if (userId == currentUserId()) {
    if (const auto& user = context()->authStore()->user(); user && user->avatarUrl)
      out.insert(QStringLiteral("avatarUrl"), *user->avatarUrl);
  }
  for (const Member& m : context()->servers()->members(m_serverId)) {
    if (m.userId != userId)
      continue;
    out.insert(QStringLiteral("loaded"), true);
    out.insert(QStringLiteral("isBot"), m.isBot);
    out.insert(QStringLiteral("label"), sidebar::memberLabel(m));
    out.insert(QStringLiteral("serverMuted"), m.isMuted);
    out.insert(QStringLiteral("username"), m.username);
    out.insert(QStringLiteral("displayName"), m.displayName);
    if (m.avatarUrl)
      out.insert(QStringLiteral("avatarUrl"), *m.avatarUrl);
    break;
  }
  return out;
}

QVariantMap VoicePeople::marks(const QVariantMap& facts) const {
  // A missing key reads as false, so facts without inRoom produce no marks at all. The flags below
  // fill VoicePersonFacts by position and must keep the order of its fields: inRoom goes to
  // userInRoom, deafened to userDeafened.
  const auto flag = [&](const char* name) { return facts.value(QString::fromLatin1(name)).toBool(); };
  const sidebar::VoicePersonMarks m = sidebar::voicePersonMarks(
      {flag("inRoom"), flag("isSelf"), flag("muted"), flag("speaking"), flag("serverMuted"), flag("deafened"),
       flag("locallyMuted"), flag("sharing")});
  return {{"speaking", m.speaking}, {"serverMuted", m.serverMuted},   {"micOff", m.micOff},
          {"deafened", m.deafened}, {"locallyMuted", m.locallyMuted}, {"live", m.live}};
}

bool VoicePeople::isBlocked(const QString& userId) const {
  if (!context())
    return false;
  const QList<BlockedUser>& blocked = context()->friends()->blockedUsers();
  return std::any_of(blocked.begin(), blocked.end(),
                     [&](const BlockedUser& b) { return b.user.userId == userId; });
}

QVariantList VoicePeople::inviteServers(const QString& userId) const {
  if (!context())
    return {};
  const ServerStore* servers = context()->servers();
  QList<sidebar::InviteServerFacts> facts;
  for (const Server& s : servers->servers()) {
    const QList<Member> members = servers->members(s.id);
    const bool hasPerson =
        std::any_of(members.begin(), members.end(), [&](const Member& m) { return m.userId == userId; });
    // hasPerson is also false when the list has not been loaded, so the loaded flag travels with
    // it to tell "not a member" from "not known yet".
    facts.append({s, servers->hasMembers(s.id), hasPerson});
  }
  // Read once, so that all comparisons of one sort use the same collation.
  const Language language = context()->localization()->currentLanguage();
  QVariantList out;
  for (const sidebar::InviteCandidate& c :
       sidebar::inviteCandidates(facts, currentUserId(), [language](const QString&a, const QString&b) {
         return compareText(a, b, language);
       }))
    out.append(QVariantMap{{"serverId", c.serverId}, {"name", c.name}, {"memberCount", c.memberCount}});
  return out;
}

void VoicePeople::invite(const QVariantMap& person, const QString& serverId) {
  // One invite runs at a time: a call during another returns at once, with no signal of its own.
  // Blocks have a separate guard, so an invite and a block change may overlap.
  if (!context() || !m_invitingServerId.isEmpty())
    return;
  m_invitingServerId = serverId;
  Q_EMIT busyChanged();
  SocialActions::of(context())
      ->inviteToServer(summaryFrom(person), serverId)
      .then(
          this,
          [this](const NoContent&) {
            // Cleared before the signals, so a handler of inviteFinished sees an empty
            // invitingServerId and can start the next invite right away.
            m_invitingServerId.clear();
            Q_EMIT busyChanged();
            Q_EMIT inviteFinished(true);
          },
          [this](const ApiError&) {
            m_invitingServerId.clear();
            Q_EMIT busyChanged();
            Q_EMIT inviteFinished(false);
          });
}

void VoicePeople::setBlocked(const QVariantMap& person, bool blocked) {
  if (!context() || !m_blockingUserId.isEmpty())
    return;
  const UserSummary user = summaryFrom(person);
  // The id comes from the converted map, so blockingUserId names the same person the request is
  // for. It is held for blocking and unblocking alike, and released on success and failure.
  m_blockingUserId = user.userId;
  Q_EMIT busyChanged();
  SocialActions::of(context())
      ->setUserBlocked(user, blocked)
      .then(
          this,
          [this](const NoContent&) {
            m_blockingUserId.clear();
            Q_EMIT busyChanged();
            Q_EMIT blockFinished(true);
          },
          [this](const ApiError&) {
            m_blockingUserId.clear();
            Q_EMIT busyChanged();
            Q_EMIT blockFinished(false);
          });
}

void VoicePeople::announceLocalMute(const QString& name, bool muted) {
  if (!context())
    return;
  // Only reports the change; the mute itself is not touched here.
  context()->toasts()->success(
      context()->localization()->translate(muted ? QStringLiteral("channelSidebar.voice.localMuted")
                                                 : QStringLiteral("channelSidebar.voice.localUnmuted"),
                                           {{QStringLiteral("name"), name}}));
}

} // namespace murmela
