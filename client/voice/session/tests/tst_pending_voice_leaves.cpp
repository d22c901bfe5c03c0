/*
 * Checks the stored queue of voice leaves on its own, with a scripted answer for each room in
 * place of the network. The tests cover which stored entries are accepted, when a flush stops, how
 * duplicates are merged and that one flush runs at a time. A queue is set offline to collect
 * leaves undisturbed, and going online then starts the flush. Scripted answers come back inside
 * the post call, so such a flush can be checked at once, while sends that the queue schedules
 * itself are waited for.
 */
#include "core/storage/LocalStorage.h"
#include "voice/session/PendingVoiceLeaves.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;
using namespace murmela::voice;
using Entry = PendingVoiceLeaves::Entry;
using Answers = QHash<QString, int>;

namespace {

// The service as the queue sees it: each room answers with a status (0: no answer), or holds.
struct ScriptedService {
  QHash<QString, int> status; // room id → status; missing: 204
  QStringList posted;
  // Completions of posts made while holding; the flush that made them stays open until a test
  // calls them.
  QList<std::function<void(bool)>> held;
  bool holding = false;

  // The returned function keeps a pointer to this object, so the service must outlive the queue.
  // The tests ensure that by declaring it first.
  PendingVoiceLeaves::Post post() {
    return [this](const Entry& e, std::function<void(bool)> done) {
      posted.append(e.roomId);
      if (holding) {
        held.append(done);
        return;
      }
      const int s = status.value(e.roomId, 204);
      // True means the leave is finished with, false means it must be retried. A 204 gives true,
      // and so does a 404, since asking again would not change a refusal; 503 and 0 (no answer)
      // give false.
      done(s >= 200 && s < 300 ? true : s >= 400 && s < 500);
    };
  }
};

// Drops the scope; a test that depends on it compares whole entries instead.
QStringList rooms(const QList<Entry>& entries) {
  QStringList out;
  for (const Entry& e : entries)
    out.append(e.roomId);
  return out;
}

} // namespace

class PendingVoiceLeavesTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  std::unique_ptr<LocalStorage> m_storage;

private Q_SLOTS:
  // The directory and its file are shared by all tests in the class, so the key is removed to
  // start each row with an empty queue.
  void init() {
    m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("s.json")));
    m_storage->removeItem(PendingVoiceLeaves::kStorageKey);
  }

  void theQueueReadsOnlyWellFormedEntries_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("absent") << QString() << QStringList();
    QTest::newRow("not json") << "{oops" << QStringList();
    QTest::newRow("not a list") << R"({"scope":"channel","roomId":"a"})" << QStringList();
    // One bad entry does not spoil its neighbours: the unknown scope, the empty room id, the
    // numeric room id and the bare 5 are skipped, which leaves a and c in their order.
    QTest::newRow("mixed") << R"([{"scope":"channel","roomId":"a"},{"scope":"server","roomId":"b"},)"
                              R"({"scope":"conversation","roomId":""},{"scope":"conversation","roomId":7},)"
                              R"(5,{"scope":"conversation","roomId":"c"}])"
                           << QStringList{"a", "c"};
  }
  void theQueueReadsOnlyWellFormedEntries() {
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    // A null text means the key is not written at all, which differs from storing an empty text.
    if (!stored.isNull())
      m_storage->setItem(PendingVoiceLeaves::kStorageKey, stored);
    ScriptedService service;
    PendingVoiceLeaves leaves(m_storage.get(), service.post());
    QCOMPARE(rooms(leaves.entries()), expected);
  }

  void aFlushStopsAtTheFirstLeaveToRetry_data() {
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("all delivered") << Answers{} << QStringList{"a", "b", "c"} << QStringList{};
    QTest::newRow("404 is dropped") << Answers{{"b", 404}} << QStringList{"a", "b", "c"} << QStringList{};
    QTest::newRow("503 keeps it and those behind")
        << Answers{{"b", 503}} << QStringList{"a", "b"} << QStringList{"b", "c"};
    QTest::newRow("no answer keeps it")
        << Answers{{"a", 0}} << QStringList{"a"} << QStringList{"a", "b", "c"};
  }
  void aFlushStopsAtTheFirstLeaveToRetry() {
    QFETCH(Answers, answers);
    QFETCH(QStringList, posted);
    QFETCH(QStringList, left);
    ScriptedService service;
    service.status = answers;
    PendingVoiceLeaves leaves(m_storage.get(), service.post());
    // Offline first, so that the three leaves pile up and a single flush meets them in order.
    leaves.setOnline(false);
    for (const char* id : {"a", "b", "c"})
      leaves.enqueue({QStringLiteral("channel"), QString::fromLatin1(id)});
    leaves.setOnline(true); // coming online flushes
    QCOMPARE(service.posted, posted);
    QCOMPARE(rooms(leaves.entries()), left);
    // An emptied queue removes its key instead of storing an empty list.
    QCOMPARE(m_storage->item(PendingVoiceLeaves::kStorageKey).has_value(), !left.isEmpty());
  }

  void theSameRoomIsQueuedOnceAndLast() {
    ScriptedService service;
    PendingVoiceLeaves leaves(m_storage.get(), service.post());
    leaves.setOnline(false);
    leaves.enqueue({QStringLiteral("channel"), QStringLiteral("a")});
    leaves.enqueue({QStringLiteral("conversation"), QStringLiteral("a")});
    leaves.enqueue({QStringLiteral("channel"), QStringLiteral("b")});
    leaves.enqueue({QStringLiteral("channel"), QStringLiteral("a")});
    // Scope and room id together identify an entry. The conversation a is therefore kept beside
    // the channel a, and queueing the channel a again moves it from the front to behind b.
    const QList<Entry> expected{{"conversation", "a"}, {"channel", "b"}, {"channel", "a"}};
    QCOMPARE(leaves.entries(), expected);
  }

  void offlineNothingIsSentAndAnEnqueueFlushesByItself() {
    ScriptedService service;
    PendingVoiceLeaves leaves(m_storage.get(), service.post());
    leaves.setOnline(false);
    leaves.enqueue({QStringLiteral("channel"), QStringLiteral("a")});
    // Even an explicit flush sends nothing while offline.
    leaves.flush();
    QVERIFY(service.posted.isEmpty());
    leaves.setOnline(true);
    QCOMPARE(service.posted, QStringList{"a"});
    leaves.enqueue({QStringLiteral("channel"), QStringLiteral("b")});
    // An enqueue while online is sent from the event loop and not inside the call, hence the wait.
    QTRY_COMPARE(service.posted, (QStringList{"a", "b"}));
    QVERIFY(leaves.entries().isEmpty());
  }

  void oneFlushRunsAtATimeAndAskingAgainRearmsIt() {
    ScriptedService service;
    service.holding = true;
    PendingVoiceLeaves leaves(m_storage.get(), service.post());
    leaves.setOnline(false);
    leaves.enqueue({QStringLiteral("channel"), QStringLiteral("a")});
    leaves.setOnline(true);
    // The first post is still unanswered, so these two calls may only be remembered; posting again
    // here would send the same leave twice.
    leaves.flush();
    leaves.flush();
    QCOMPARE(service.posted, QStringList{"a"});
    // Holding ends before the first answer is given, so the second post is answered directly with
    // the 503 and stays out of the held list.
    service.holding = false;
    service.status.insert(QStringLiteral("a"), 503);
    // The list is emptied before the completion runs, so nothing the completion triggers can
    // change the list it is called from. False keeps a in the queue for the second try.
    std::exchange(service.held, {}).first()(false);
    // The flush asked for meanwhile runs after the timer.
    QTRY_COMPARE(service.posted, (QStringList{"a", "a"}));
  }
};

QTEST_GUILESS_MAIN(PendingVoiceLeavesTest)
#include "tst_pending_voice_leaves.moc"
