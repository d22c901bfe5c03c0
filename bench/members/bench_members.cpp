// The member list's view model over a large server (first grouping, regrouping after one presence
// change, growing the slice through every member) and the notification centre's entries over many
// notifications. Prints figures; asserts nothing.
// Usage: bench_members [members] [notifications]
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/ServerStore.h"
#include "i18n/Localization.h"
#include "members/MemberListViewModel.h"
#include "members/NotificationCenterViewModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "../BenchFigures.h"

#include <cstdio>

using namespace murmela;
using murmela::bench::percentile;
using murmela::bench::residentKiB;

namespace {

const QString serverId = QStringLiteral("big");
// "offline" stands twice, so two members in five are offline.
const QStringList statuses{"online", "idle", "dnd", "offline", "offline"};

// Nickname, status and roles follow from the index through different divisors, so they overlap: u0
// has a nickname and all three roles, u36 is crew and gamer. As 50 is a multiple of the five
// statuses, every "mod" starts out online.
Member member(int i) {
  Member m;
  m.userId = QStringLiteral("u%1").arg(i);
  m.username = QStringLiteral("user%1").arg(i);
  m.displayName = QStringLiteral("Üye %1 İnce").arg(i);
  if (i % 7 == 0)
    m.nickname = QStringLiteral("Takma %1").arg(i);
  m.status = statuses[i % statuses.size()];
  if (i % 50 == 0)
    m.roleIds << QStringLiteral("mod");
  if (i % 9 == 0)
    m.roleIds << QStringLiteral("crew");
  if (i % 4 == 0)
    m.roleIds << QStringLiteral("gamer");
  return m;
}

// Two roles shown separately and one that is not, with ids that must match those member() hands
// out.
QList<Role> roles() {
  QList<Role> out;
  const auto add = [&](const char* id, const char* name, int position, bool hoisted, const char* color) {
    Role r;
    r.id = QString::fromLatin1(id);
    r.name = QString::fromLatin1(name);
    r.position = position;
    r.displaySeparately = hoisted;
    r.colorHex = QString::fromLatin1(color);
    out << r;
  };
  add("mod", "Moderator", 3, true, "#f6c760");
  add("crew", "Crew", 2, true, "#7bd3ff");
  add("gamer", "Gamer", 1, false, "#9b59b6");
  return out;
}

// Newest first, 90 s apart, with the type cycling by threes. Even indexes are read and odd ones
// unread, a split main() relies on when it passes a count with the snapshot.
Notification notification(int i, const QDateTime& now) {
  Notification n;
  n.id = QStringLiteral("n%1").arg(i);
  n.type = i % 3 == 0   ? QStringLiteral("channelTag")
           : i % 3 == 1 ? QStringLiteral("reply")
                        : QStringLiteral("x");
  n.serverId = serverId;
  n.channelId = QStringLiteral("c1");
  n.actorDisplayName = QStringLiteral("Person %1").arg(i);
  n.body = QStringLiteral("Message number %1 about the weekend plans").arg(i);
  n.isRead = i % 2 == 0;
  n.createdAt = now.addSecs(-i * 90).toString(Qt::ISODate);
  return n;
}

// Takes nanoseconds like its samples, but prints milliseconds. An empty list prints zeros and 0
// runs, as happens when the slice never had to grow.
void report(const char* what, const QList<qint64>& samples) {
  std::printf("%-34s median %8.2f ms  p95 %8.2f ms  max %8.2f ms  (%lld runs)\n", what,
              percentile(samples, 0.5) / 1e6, percentile(samples, 0.95) / 1e6, percentile(samples, 1.0) / 1e6,
              static_cast<long long>(samples.size()));
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
  const int notificationCount = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
  QTemporaryDir dir;
  ClientContext context(dir.filePath(QStringLiteral("store.json")), nullptr);
  context.localization()->setPreference(QStringLiteral("tr"));
  User me;
  // The signed-in user has the id of member(1), so with two or more members they are also in the
  // directory.
  me.id = QStringLiteral("u1");
  me.username = QStringLiteral("user1");
  me.displayName = QStringLiteral("Me");
  context.authStore()->setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));
  context.hubStatus()->setStatus(QStringLiteral("connected"));
  QList<Member> directory;
  for (int i = 0; i < count; ++i)
    directory << member(i);
  // The roles go in ahead of the members, so the first grouping already finds them.
  context.servers()->setRoles(serverId, roles());
  // Taken once the directory exists in this function but before the view model and the store's
  // page, so the growth printed later covers those two and all that the runs in between leave
  // allocated.
  const long residentBefore = residentKiB();

  members::MemberListViewModel list;
  // Server and context are set while the directory is still empty, so the timed call below covers
  // the page's arrival in the store and whatever the attached list does in response.
  list.setServerId(serverId);
  list.attach(&context);
  QElapsedTimer timer;
  timer.start();
  context.servers()->setMemberDirectoryPage(serverId, MemberDirectoryPage{directory, std::nullopt});
  std::printf("%d members, first grouping (120 shown) %.1f ms\n", count, timer.nsecsElapsed() / 1e6);

  QList<qint64> sliced;
  // Ends only when the limit reaches the total, so every showMore() has to raise it. Going by the
  // printed 120 and 80, 10000 members take 124 calls, as 9880 / 80 is 123.5. Afterwards the whole
  // list is shown, which the presence runs below depend on.
  while (list.renderLimit() < list.total()) {
    timer.restart();
    list.showMore();
    sliced << timer.nsecsElapsed();
  }
  report("grow the slice by 80 (to all)", sliced);

  QList<qint64> regroup;
  for (int round = 0; round < 40; ++round) {
    // Strides of 997 scatter the picks over the directory: with 10000 members the rounds take u0,
    // u997, u1994 and so on, wrapping at round 11 to u967, with no member picked twice.
    const QString userId = QStringLiteral("u%1").arg((round * 997) % count);
    // Even rounds ask for offline and odd ones for online; round 1 takes u997 from "dnd" to
    // "online".
    const QString status = round % 2 ? QStringLiteral("online") : QStringLiteral("offline");
    timer.restart();
    context.servers()->updateMemberStatus(userId, status);
    regroup << timer.nsecsElapsed();
  }
  report("one presence change, all shown", regroup);
  std::printf("resident size: %ld KiB (+%ld KiB for the list)\n", residentKiB(),
              residentKiB() - residentBefore);

  const QDateTime now = QDateTime::currentDateTimeUtc();
  QList<Notification> notifications;
  for (int i = 0; i < notificationCount; ++i)
    notifications << notification(i, now);
  // Half the count, rounded down, is the number of unread entries notification() makes: of five,
  // n1 and n3 are unread, and 5 / 2 is 2.
  context.notifications()->applyCenterSnapshot({notifications, {}, notificationCount / 2});
  members::NotificationCenterViewModel center;
  center.attach(&context);
  QList<qint64> opening;
  // The notifications stay the same between rounds, so the 20 samples time the same work over the
  // same data. Attaching came before the timer and is not part of the figure.
  for (int round = 0; round < 20; ++round) {
    timer.restart();
    center.refresh(); // what opening the centre does
    opening << timer.nsecsElapsed();
  }
  std::printf("%d notifications\n", notificationCount);
  report("centre entries on open", opening);
  return 0;
}
