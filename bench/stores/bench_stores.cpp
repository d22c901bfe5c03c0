// Store updates as a live screen sees them: messages appended one by one to a channel's and to a
// conversation's message list that a ListView shows (offscreen), and presence changes applied to the
// friends list that a ListView shows and to the server member lists. Prints time per operation and
// resident size; asserts nothing.
// Usage: bench_stores [messages] [presence updates]
#include "QuickTestSetup.h"
#include "core/ClientContext.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/MessageStore.h"
#include "core/state/ServerStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "../BenchFigures.h"

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace murmela;
using murmela::bench::percentile;
using murmela::bench::residentKiB;

namespace {

// A list with a row per record showing two of its roles; a chat stream keeps it at its newest row.
const char* const listQml = R"(
import QtQuick
ListView {
  id: list
  property string titleRole
  property string detailRole
  property bool followEnd: true
  width: 480; height: 720
  clip: true
  delegate: Column {
    width: list.width
    Text { text: model[list.titleRole]; font.bold: true }
    Text { text: model[list.detailRole]; width: parent.width; wrapMode: Text.Wrap }
  }
  onCountChanged: if (followEnd) positionViewAtEnd()
}
)";

// A window showing one list; the list is torn down with it.
struct ListWindow {
  QQuickWindow window;
  std::unique_ptr<QQuickItem> list;
};

struct Figures {
  QList<qint64> operationNs;
  QList<qint64> frameNs;
  long rssBeforeKiB = 0;
  long rssAfterKiB = 0;
  long rssAfterGcKiB = 0;
};

// Runs `operation` n times with the view following; every 100 operations one frame is drawn for real.
Figures measure(QQmlEngine& engine, QQuickWindow& view, int n, const std::function<void(int)>& operation) {
  Figures f;
  f.rssBeforeKiB = residentKiB();
  QElapsedTimer timer;
  for (int i = 0; i < n; ++i) {
    timer.start();
    operation(i);
    QCoreApplication::processEvents();
    f.operationNs.append(timer.nsecsElapsed());
    if (i % 100 == 99) {
      timer.start();
      view.grabWindow();
      f.frameNs.append(timer.nsecsElapsed());
    }
  }
  f.rssAfterKiB = residentKiB();
  // What stays once the script engine has collected the delegates' garbage.
  engine.collectGarbage();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  f.rssAfterGcKiB = residentKiB();
  return f;
}

void print(const char* title, int n, const Figures& f) {
  qint64 total = 0;
  for (qint64 ns : f.operationNs)
    total += ns;
  std::printf("%s\n", title);
  std::printf("  operations          %d\n", n);
  std::printf("  per operation       mean %.1f us, p50 %.1f us, p99 %.1f us, max %.1f us\n",
              n ? total / 1000.0 / n : 0.0, percentile(f.operationNs, 0.5) / 1000.0,
              percentile(f.operationNs, 0.99) / 1000.0, percentile(f.operationNs, 1.0) / 1000.0);
  std::printf("  frame every 100 ops p50 %.2f ms, p99 %.2f ms\n", percentile(f.frameNs, 0.5) / 1e6,
              percentile(f.frameNs, 0.99) / 1e6);
  std::printf("  RSS                 %ld KiB -> %ld KiB (%+ld KiB), %ld KiB after garbage collection\n",
              f.rssBeforeKiB, f.rssAfterKiB, f.rssAfterKiB - f.rssBeforeKiB, f.rssAfterGcKiB);
}

// A message of a channel, or of a conversation when `conversationId` is set.
Message benchMessage(int i, const QString& channelId, const QString& conversationId = {}) {
  Message m;
  m.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
  m.channelId = channelId;
  m.conversationId = conversationId;
  m.authorId = QStringLiteral("author-%1").arg(i % 7);
  m.authorDisplayName = QStringLiteral("Author %1").arg(i % 7);
  m.authorUsername = QStringLiteral("author%1").arg(i % 7);
  m.content = QStringLiteral("Message %1: the quick brown fox jumps over the lazy dog.").arg(i);
  m.createdAt = QDateTime::fromSecsSinceEpoch(1767225600 + i, Qt::UTC).toString(Qt::ISODate);
  return m;
}

// Shows `model` in a fresh ListView whose delegate reads the two named roles.
std::unique_ptr<ListWindow> showList(QQmlEngine& engine, QAbstractItemModel* model, const QString& titleRole,
                                     const QString& detailRole, bool followEnd) {
  auto shown = std::make_unique<ListWindow>();
  QQmlComponent component(&engine);
  component.setData(listQml, QUrl(QStringLiteral("qrc:/BenchList.qml")));
  shown->list.reset(
      qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"model", QVariant::fromValue(model)},
                                                                       {"titleRole", titleRole},
                                                                       {"detailRole", detailRole},
                                                                       {"followEnd", followEnd}})));
  if (!shown->list) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    std::exit(1);
  }
  shown->list->setParentItem(shown->window.contentItem());
  shown->window.resize(480, 720);
  shown->window.show();
  QCoreApplication::processEvents();
  return shown;
}

} // namespace

int main(int argc, char** argv) {
  testing::defaultToOffscreen();
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int messages = args.size() > 1 ? args[1].toInt() : 10000;
  const int presenceUpdates = args.size() > 2 ? args[2].toInt() : 1000;

  QTemporaryDir dir;
  ClientContext context(dir.filePath(QStringLiteral("storage.json")), nullptr);
  QQmlEngine engine;
  testing::prepareQmlEngine(&engine, &context);
  std::printf("== bench_stores (%s, %s)\n", qPrintable(QGuiApplication::platformName()),
              qgetenv("QT_QUICK_BACKEND").constData());

  {
    MessageStore* store = context.messages();
    const QString channelId = QStringLiteral("bench-channel");
    store->setMessages(channelId, {}, false, std::nullopt);
    auto shown =
        showList(engine, store->channel(channelId)->messagesModel(), "authorDisplayName", "content", true);
    const Figures f = measure(engine, shown->window, messages,
                              [&](int i) { store->appendMessage(benchMessage(i, channelId)); });
    print("Channel messages appended one by one (MessageStore, ListView following the end)", messages, f);
  }

  {
    ConversationStore* store = context.conversations();
    const QString conversationId = QStringLiteral("bench-conversation");
    store->setMessages(conversationId, {}, false, std::nullopt);
    auto shown =
        showList(engine, store->messagesFor(conversationId)->model(), "authorDisplayName", "content", true);
    const Figures f = measure(engine, shown->window, messages,
                              [&](int i) { store->appendMessage(benchMessage(i, {}, conversationId)); });
    print("Conversation messages appended one by one (ConversationStore, ListView following the end)",
          messages, f);
  }

  {
    FriendsStore* store = context.friends();
    ServerStore* servers = context.servers();
    const int friendCount = 500, serverCount = 5, membersPerServer = 1000;
    FriendsOverview overview;
    for (int i = 0; i < friendCount; ++i)
      overview.friends.append({{QStringLiteral("user-%1").arg(i), QStringLiteral("user%1").arg(i),
                                QStringLiteral("User %1").arg(i), std::nullopt, QStringLiteral("offline")},
                               std::nullopt,
                               {}});
    store->applyOverview(overview);
    // Every friend is also a member of each server, among strangers, as in large communities.
    for (int s = 0; s < serverCount; ++s) {
      const QString serverId = QStringLiteral("server-%1").arg(s);
      QList<Member> members;
      for (int i = 0; i < membersPerServer; ++i) {
        Member m;
        m.userId = QStringLiteral("user-%1").arg((i + s * 97) % membersPerServer);
        m.username = m.userId;
        m.displayName = m.userId;
        m.status = QStringLiteral("offline");
        members.append(m);
      }
      servers->setMembers(serverId, members);
    }
    auto shown = showList(engine, store->friendsModel(), "displayName", "status", false);
    static const char* const statuses[] = {"online", "idle", "dnd", "offline"};
    QHash<int, int> visits;
    const Figures f = measure(engine, shown->window, presenceUpdates, [&](int i) {
      // Spread over the list, a third of them on rows in view; each one a real change of that row.
      const int row = (i % 3 == 0) ? i % 12 : (i * 37) % friendCount;
      const int visit = visits[row]++;
      // What one presence event does: the friend's row, then the user's entry in every server.
      const QString userId = QStringLiteral("user-%1").arg(row);
      const QString status = QString::fromLatin1(statuses[visit % 4]);
      store->updateFriendStatus(userId, status);
      servers->updateMemberStatus(userId, status);
    });
    char title[160];
    std::snprintf(
        title, sizeof title,
        "Friend presence updates (FriendsStore with %d friends under a ListView, then ServerStore with "
        "%d servers of %d members)",
        friendCount, serverCount, membersPerServer);
    print(title, presenceUpdates, f);
  }
  return 0;
}
