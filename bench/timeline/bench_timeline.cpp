// The channel view over a long history against the local service: ada opens a channel of 10,000
// messages, scrolls up through every older page to the first message and back down to the newest.
// Prints the frame time while scrolling (offscreen) and the resident size before and after; asserts
// nothing.
// Usage: bench_timeline [messages] [pixels per frame]
#include "../BenchFigures.h"
#include "QuickTestSetup.h"
#include "TimelineFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

using namespace murmela;
using murmela::bench::residentKiB;

namespace {

// One turn of the event loop as the program's own loop runs it: posted events, then the delegates that
// left the view are deleted (processEvents() alone never runs deferred deletes outside a running loop).
void turn() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void settle(QQuickWindow& window, int frames = 3) {
  for (int i = 0; i < frames; ++i) {
    turn();
    window.grabWindow();
  }
}

} // namespace

int main(int argc, char** argv) {
  testing::defaultToOffscreen();
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int count = args.size() > 1 ? args[1].toInt() : 10000;
  const int step = args.size() > 2 ? args[2].toInt() : 120;

  testing::TimelineFixture fixture;
  if (!fixture.start(count) || !fixture.signInAda()) {
    std::fprintf(stderr, "[bench] the local service or the client did not start\n");
    return 1;
  }
  QQmlEngine engine;
  testing::prepareQmlEngine(&engine, fixture.context());

  QQuickWindow window;
  window.resize(900, 720);
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nimport Murmela.Timeline\nChannelView { width: 900; height: 720 }",
                    QUrl(QStringLiteral("qrc:/BenchChannel.qml")));
  std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
      {{"serverId", fixture.serverId()}, {"channelId", fixture.channelId()}})));
  if (!view) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 1;
  }
  view->setParentItem(window.contentItem());
  window.show();

  QObject* stream = view->property("stream").value<QObject*>();
  auto* list = qobject_cast<QQuickItem*>(stream->property("list").value<QObject*>());
  const auto rows = [list] { return list->property("count").toInt(); };
  QElapsedTimer wait;
  wait.start();
  while (!(stream->property("ready").toBool() && rows() > 0) && wait.elapsed() < 30000)
    settle(window, 1);
  std::printf("== bench_timeline (%s, %s): %d messages, %d px per frame\n",
              qPrintable(QGuiApplication::platformName()), qgetenv("QT_QUICK_BACKEND").constData(), count,
              step);
  std::printf("  first page           %d rows in %lld ms\n", rows(), wait.elapsed());
  settle(window);
  const long rssBefore = residentKiB();

  const auto contentY = [list] { return list->property("contentY").toReal(); };
  const auto originY = [list] { return list->property("originY").toReal(); };
  const auto bottomY = [list] {
    return list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
  };
  QList<qint64> upFrames;
  QList<qint64> downFrames;
  QElapsedTimer timer;
  QElapsedTimer phase;

  // Up: the view's own paging fills in older pages as the top comes near.
  phase.start();
  int idle = 0;
  while (idle < 400 && phase.elapsed() < 600000) {
    const bool loading = stream->property("loading").toBool();
    const bool atTop = contentY() - originY() < 1;
    if (atTop && !loading && rows() >= count)
      break;
    if (atTop) {
      // At the very top no scroll event comes; the load-more control asks instead.
      if (!loading)
        QMetaObject::invokeMethod(stream, "requestOlder");
      idle = loading ? 0 : idle + 1; // waiting for a page
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      continue;
    }
    idle = 0;
    timer.start();
    list->setProperty("contentY", std::max(originY(), contentY() - step));
    turn();
    window.grabWindow();
    upFrames.append(timer.nsecsElapsed());
  }
  const qint64 upMs = phase.elapsed();
  const long rssTop = residentKiB();
  const int rowsAtTop = rows();

  // Down to the newest message.
  phase.start();
  while (bottomY() - contentY() > 1 && phase.elapsed() < 600000) {
    timer.start();
    list->setProperty("contentY", std::min(bottomY(), contentY() + step));
    turn();
    window.grabWindow();
    downFrames.append(timer.nsecsElapsed());
  }
  const qint64 downMs = phase.elapsed();
  settle(window);
  engine.collectGarbage();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const long rssAfter = residentKiB();

  std::printf("  scrolled up          %d rows loaded, %lld frames in %lld ms (paging included)\n", rowsAtTop,
              qlonglong(upFrames.size()), upMs);
  std::printf("  frame up             p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              bench::percentile(upFrames, 0.5) / 1e6, bench::percentile(upFrames, 0.99) / 1e6,
              bench::percentile(upFrames, 1.0) / 1e6);
  std::printf("  scrolled down        %lld frames in %lld ms\n", qlonglong(downFrames.size()), downMs);
  std::printf("  frame down           p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              bench::percentile(downFrames, 0.5) / 1e6, bench::percentile(downFrames, 0.99) / 1e6,
              bench::percentile(downFrames, 1.0) / 1e6);
  std::printf(
      "  RSS                  %ld KiB before, %ld KiB at the top, %ld KiB back at the bottom (%+ld KiB)\n",
      rssBefore, rssTop, rssAfter, rssAfter - rssBefore);
  return 0;
}
