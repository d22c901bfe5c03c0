// Latency of one message from the moment a client sends it to the moment it is in another client's
// channel store, through the local service and its hub on loopback. Messages go one at a time so each
// figure is one message's road, not a queue's. Prints p50/p99/max; asserts nothing.
// Usage: bench_hub [messages]
#include "DemoService.h"
#include "core/api/MessageApi.h"
#include "core/state/MessageStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "../BenchFigures.h"

#include <algorithm>
#include <cstdio>

using namespace murmela;
using namespace murmela::testing;
using murmela::bench::percentile;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

  DemoService service({"--message-rate-limit", "0"});
  if (!service.start()) {
    std::fprintf(stderr, "bench_hub: the service did not start\n%s\n",
                 qPrintable(service.process().output()));
    return 1;
  }
  const DemoIds ids = service.ids();
  TestClient sender(service.baseUrl()), receiver(service.baseUrl());
  for (TestClient* c : {&sender, &receiver}) {
    if (!c->signIn(c == &sender ? "bruno" : "ada")) {
      std::fprintf(stderr, "bench_hub: sign-in failed\n");
      return 1;
    }
    c->hub()->joinServer(ids.lounge);
    if (!awaitHub(c->hub()->joinChannel(ids.general)).ok) {
      std::fprintf(stderr, "bench_hub: joining the channel failed\n");
      return 1;
    }
  }

  MessageStore* store = receiver.context()->messages();
  QElapsedTimer clock;
  QString awaited;
  qint64 sentAt = 0;
  QList<qint64> latencies; // microseconds
  bool arrived = false;
  // Observed through the store's change signal, the moment a screen could show the message.
  QObject::connect(store, &MessageStore::messagesChanged, store, [&] {
    if (!awaited.isEmpty() && !arrived && store->message(ids.general, awaited)) {
      arrived = true;
      latencies << (clock.nsecsElapsed() / 1000 - sentAt);
    }
  });
  clock.start();
  int lost = 0;
  for (int i = 0; i < count; ++i) {
    arrived = false;
    awaited.clear();
    sentAt = clock.nsecsElapsed() / 1000;
    OutgoingMessage message;
    message.content = QStringLiteral("bench %1").arg(i);
    auto sent = sender.context()->messageApi()->send(ids.general, message);
    QElapsedTimer wait;
    wait.start();
    while (!sent.isFinished() && wait.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!sent.value()) {
      std::fprintf(stderr, "bench_hub: sending failed at message %d\n", i);
      return 1;
    }
    awaited = sent.value()->id;
    // The hub may deliver before the sender has its answer.
    if (!arrived && store->message(ids.general, awaited)) {
      arrived = true;
      latencies << (clock.nsecsElapsed() / 1000 - sentAt);
    }
    while (!arrived && wait.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!arrived)
      ++lost;
  }

  std::printf("hub message latency (send -> other client's store), %lld messages on loopback\n",
              static_cast<long long>(latencies.size()));
  std::printf("  p50 %.2f ms  p99 %.2f ms  max %.2f ms  not arrived within 5 s: %d\n",
              percentile(latencies, 0.5) / 1000.0, percentile(latencies, 0.99) / 1000.0,
              percentile(latencies, 1.0) / 1000.0, lost);
  return lost == 0 ? 0 : 1;
}
