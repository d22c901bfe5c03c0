// The conversation inbox's view model over many conversations: the time from a keystroke (or a filter
// switch, or one conversation's new message) to the updated rows. Prints figures; asserts nothing.
// Usage: bench_inbox [conversations]
#include "core/ClientContext.h"
#include "core/state/ConversationStore.h"
#include "home/ConversationInboxViewModel.h"
#include "i18n/Localization.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "../BenchFigures.h"

#include <cstdio>

using namespace murmela;
using murmela::bench::percentile;

namespace {

// Builds conversation i from its index alone, so runs with equal counts get the same people and
// texts. Member ids start at i * 3, so no two conversations share a person: i = 4 is a direct one
// without a name, holding u12, u13 and u14.
ConversationSummary conversation(int i, const QDateTime& at) {
  ConversationSummary s;
  s.id = QStringLiteral("c%1").arg(i);
  s.type = i % 3 == 0 ? QStringLiteral("group") : QStringLiteral("direct");
  if (i % 3 == 0)
    s.name = QStringLiteral("Group %1 İstanbul").arg(i);
  for (int m = 0; m < 3; ++m)
    s.members << ConversationMember{QStringLiteral("u%1").arg(i * 3 + m),
                                    QStringLiteral("user%1").arg(i * 3 + m),
                                    QStringLiteral("Person %1").arg(i * 3 + m),
                                    std::nullopt,
                                    QStringLiteral("online"),
                                    m == 0};
  // The sender is the second member, never the one flagged by m == 0. main() dereferences
  // lastMessage later on, so it has to be filled for every conversation.
  s.lastMessage = ConversationLastMessage{s.members[1].userId, s.members[1].displayName,
                                          QStringLiteral("Message number %1 about the weekend plans").arg(i)};
  // One minute older per index, so c0 is the newest and the list comes out newest first.
  s.lastMessageAt = at.addSecs(-i * 60).toString(Qt::ISODate);
  s.updatedAt = *s.lastMessageAt;
  return s;
}

// Takes nanoseconds and prints microseconds. With 100 samples p95 is the sorted entry at index 95;
// without samples the figures are 0.
void report(const char* what, const QList<qint64>& samples) {
  std::printf("%-28s median %7.1f us  p95 %7.1f us  max %7.1f us  (%lld runs)\n", what,
              percentile(samples, 0.5) / 1000.0, percentile(samples, 0.95) / 1000.0,
              percentile(samples, 1.0) / 1000.0, static_cast<long long>(samples.size()));
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
  QTemporaryDir dir;
  ClientContext context(dir.filePath(QStringLiteral("store.json")), nullptr);
  context.localization()->setPreference(QStringLiteral("tr"));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QList<ConversationSummary> list;
  for (int i = 0; i < count; ++i)
    list << conversation(i, now);

  QElapsedTimer timer;
  timer.start();
  // The first-build figure spans both storing the summaries and attaching the view model, which
  // finds the full list already in place.
  context.conversations()->setConversationSummaries(list);
  home::ConversationInboxViewModel inbox;
  inbox.attach(&context);
  std::printf("%d conversations, first build %.1f ms\n", count, timer.nsecsElapsed() / 1e6);

  QList<qint64> typing;
  const QString word = QStringLiteral("weekend 42");
  for (int round = 0; round < 20; ++round) {
    // Ten steps forward here and ten back below give 400 samples over the 20 rounds. The timer is
    // read right after the setter, with no event loop between, so only work done inside the call
    // counts.
    for (int n = 1; n <= word.size(); ++n) {
      timer.restart();
      inbox.setQuery(word.left(n));
      typing << timer.nsecsElapsed();
    }
    // Ends on an empty query, so the filter switches below are measured with no search active.
    for (int n = word.size() - 1; n >= 0; --n) {
      timer.restart();
      inbox.setQuery(word.left(n));
      typing << timer.nsecsElapsed();
    }
  }
  report("keystroke", typing);

  QList<qint64> filters;
  // Each round ends on "all", which leaves the inbox unfiltered for the new-message runs.
  for (int round = 0; round < 30; ++round)
    for (const char* filter : {"group", "direct", "all"}) {
      timer.restart();
      inbox.setFilter(QString::fromLatin1(filter));
      filters << timer.nsecsElapsed();
    }
  report("filter switch", filters);

  // The same update with nobody watching, for comparison: the store's own share.
  ClientContext bare(dir.filePath(QStringLiteral("bare.json")), nullptr);
  bare.conversations()->setConversationSummaries(list);
  QList<qint64> storeOnly;
  for (int round = 0; round < 100; ++round) {
    // Steps of 37 scatter the picks: with 1000 conversations the 100 rounds hit 100 different
    // ones, round 30 taking 1110 % 1000 = 110.
    ConversationSummary moved = list[(round * 37) % count];
    // Later than every time in the list and than the rounds before, so each conversation moved
    // becomes the newest.
    moved.lastMessageAt = now.addSecs(round + 1).toString(Qt::ISODate);
    timer.restart();
    bare.conversations()->upsertConversationSummary(moved);
    storeOnly << timer.nsecsElapsed();
  }
  report("the store alone", storeOnly);

  QList<qint64> updates;
  for (int round = 0; round < 100; ++round) {
    // The same conversations in the same order as for the bare store, so the two medians can be
    // set side by side.
    ConversationSummary moved = list[(round * 37) % count];
    moved.lastMessage->content = QStringLiteral("new message %1").arg(round);
    moved.lastMessageAt = now.addSecs(round + 1).toString(Qt::ISODate);
    timer.restart();
    context.conversations()->upsertConversationSummary(moved);
    updates << timer.nsecsElapsed();
  }
  report("new message to the top", updates);
  std::printf("rows shown %lld\n", static_cast<long long>(inbox.model().size()));
  return 0;
}
