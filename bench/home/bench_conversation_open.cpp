// Opening conversations in the rendered home space against the local service: ada's two demo
// conversations, each grown to more than a page, are opened in turn; the time from the click's
// selection to the first frame that shows the loaded page. Prints p50/p99 and the resident size;
// asserts nothing.
// Usage: bench_conversation_open [opens] [messages per conversation]
#include "../BenchFigures.h"
#include "DemoService.h"
#include "QuickTestSetup.h"
#include "ShellTestClient.h"
#include "core/api/ConversationApi.h"
#include "core/state/ConversationStore.h"
#include "core/state/WorkspaceStore.h"
#include "shell/Navigation.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSignalSpy>

#include <cstdio>

using namespace murmela;
using murmela::bench::percentile;
using murmela::bench::residentKiB;

namespace {

bool fill(testing::DemoService& service, const QString& conversationId, const QString& user, int count) {
  testing::ServiceClient api(service.baseUrl());
  const QString token = service.token(user);
  for (int i = 0; i < count; ++i) {
    const int status =
        api.post("/api/conversations/" + conversationId + "/messages",
                 QJsonObject{{"content", QStringLiteral("Message %1 about the weekend plans").arg(i)}}, token)
            .status;
    if (status / 100 != 2) {
      std::fprintf(stderr, "[bench] message %d answered %d\n", i, status);
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  testing::defaultToOffscreen();
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int opens = args.size() > 1 ? args[1].toInt() : 40;
  const int messages = args.size() > 2 ? args[2].toInt() : 80;

  testing::DemoService service({QStringLiteral("--message-rate-limit"), QStringLiteral("0")});
  if (!service.start()) {
    std::fprintf(stderr, "[bench] the local service did not start\n");
    return 1;
  }
  const QStringList conversations{service.ids().weekendPlans, service.ids().adaBrunoDirect};
  if (!fill(service, conversations[0], "bruno", messages) ||
      !fill(service, conversations[1], "bruno", messages)) {
    std::fprintf(stderr, "[bench] the conversations could not be filled\n");
    return 1;
  }
  testing::ShellTestClient client(service.baseUrl());
  if (!client.signIn(QStringLiteral("ada")) || !client.show()) {
    std::fprintf(stderr, "[bench] the client did not start\n");
    return 1;
  }
  ClientContext* context = client.context();
  // The workspace's start loads the conversations; a selection made before they are in is replaced.
  QElapsedTimer starting;
  starting.start();
  while (starting.elapsed() < 20000 && !(context->conversations()->summary(conversations[0]) &&
                                         context->conversations()->summary(conversations[1])))
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  Navigation::of(context)->selectHome();
  const long before = residentKiB();

  QQuickWindow& window = client.window();
  QList<qint64> samples, loads;
  int missed = 0;
  for (int i = 0; i < opens; ++i) {
    const QString id = conversations[i % 2];
    ConversationMessages* page = context->conversations()->messagesFor(id);
    // Every open reads the newest page again, so it has shown once its load has started and ended.
    bool started = false;
    const QMetaObject::Connection watch =
        QObject::connect(page, &ConversationMessages::changed, [&] { started = started || page->loading(); });
    QElapsedTimer clock;
    clock.start();
    Navigation::of(context)->selectConversationInHome(id);
    while (clock.elapsed() < 10000 && !(started && !page->loading() && page->loaded())) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      // The program's own loop deletes the rows that left; processEvents() alone never does.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!started || page->loading()) {
      ++missed;
      continue;
    }
    QObject::disconnect(watch);
    loads << clock.nsecsElapsed() / 1000;
    QSignalSpy frame(&window, &QQuickWindow::frameSwapped);
    window.update();
    frame.wait(1000);
    samples << clock.nsecsElapsed() / 1000;
  }
  // The service's part: the same two reads alone, without the screen.
  QList<qint64> reads;
  for (int i = 0; i < 10; ++i) {
    QElapsedTimer clock;
    clock.start();
    auto summary = context->conversationApi()->getConversation(conversations[i % 2]);
    auto messagesPage = context->conversationApi()->getMessages(conversations[i % 2]);
    while (clock.elapsed() < 10000 && !(summary.isFinished() && messagesPage.isFinished()))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    reads << clock.nsecsElapsed() / 1000;
  }
  std::printf("== bench_conversation_open (%s): %d opens of 2 conversations with %d+ messages\n",
              qPrintable(QGuiApplication::platformName()), opens, messages);
  std::printf("click to first page shown: p50 %.1f ms, p99 %.1f ms (target < 150 ms)\n",
              percentile(samples, 0.5) / 1000.0, percentile(samples, 0.99) / 1000.0);
  std::printf("  of which the two reads and storing the page: p50 %.1f ms, p99 %.1f ms\n",
              percentile(loads, 0.5) / 1000.0, percentile(loads, 0.99) / 1000.0);
  std::printf("  the two reads alone: p50 %.1f ms\n", percentile(reads, 0.5) / 1000.0);
  std::printf("opens that did not finish within 10 s: %d\n", missed);
  std::printf("resident size: %ld KiB signed in, %ld KiB after the opens\n", before, residentKiB());
  return 0;
}
