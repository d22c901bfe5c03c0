// The client-drawn title bar inside a host: the drag starts only after a 4 px move with the primary
// button held, a double click toggles maximise, and the buttons call the window operations.
#include "app/ClientLayer.h"
#include "core/host/HostBridge.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace murmela;

namespace {
// Records the window operations the client asks for and answers every query with "not maximised".
class RecordingBridge : public HostBridge {
public:
  // Kept in call order, so a test can compare the whole sequence; it is cleared between steps.
  QStringList windowCalls;
  QFuture<HostResult> invoke(const QString&, const QJsonObject&) override {
    return readyHostResult(HostResult::success());
  }
  QFuture<HostResult> call(const QString& service, const QString& operation, const QJsonObject&) override {
    // Operations starting with "is_" are queries and stay out of the list, so it holds just the
    // commands sent to the window.
    if (service == QLatin1String("window") && !operation.startsWith(QLatin1String("is_")))
      windowCalls << operation;
    // A deep-link call is answered with null, unlike the false that other calls get.
    if (service == QLatin1String("deep-link"))
      return readyHostResult(HostResult::success(QJsonValue::Null));
    return readyHostResult(HostResult::success(false));
  }
  // Incremented before it is returned, so ids start at 1. The listener itself is dropped, so no
  // host event reaches the client in this test.
  ListenerId listen(const QString&, Listener) override { return ++m_next; }
  void unlisten(ListenerId) override {}

private:
  ListenerId m_next = 0;
};

// Searches depth first through childItems(), the visual tree, because a QML item's visual parent
// need not be its QObject parent, which findChild() would follow. Gives null when no item has the
// name.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (root->objectName() == name)
    return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findItem(child, name))
      return found;
  }
  return nullptr;
}
} // namespace

class TitleBarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Moves the standard paths to test locations, away from the user's own files.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void dragNeedsFourPixelsAndDoubleClickMaximises() {
    QQuickWindow window;
    window.resize(900, 600);
    RecordingBridge bridge;
    ClientLayer layer(&window, &bridge);
    QVERIFY(layer.isLoaded());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QQuickItem* bar = findItem(layer.rootItem(), QStringLiteral("titleBar"));
    QVERIFY(bar);
    // Simulated mouse events take window coordinates, so the point in the bar is mapped to the
    // scene first.
    const QPoint start = bar->mapToScene(QPointF(300, bar->height() / 2)).toPoint();

    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    // This move is about 4.2 px long in a straight line, yet it must not start a drag: each axis
    // is compared with 4 separately, and 3 is below it on both.
    QTest::mouseMove(&window, start + QPoint(3, 3));
    QCOMPARE(bridge.windowCalls, QStringList());
    // Exactly 4 on one axis is enough. It is measured from the press, since from the previous
    // position this is just 1 px across and 3 up.
    QTest::mouseMove(&window, start + QPoint(4, 0));
    QCOMPARE(bridge.windowCalls, QStringList{QStringLiteral("start_dragging")});
    QTest::mouseMove(&window, start + QPoint(20, 0)); // one drag per press
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(20, 0));
    QCOMPARE(bridge.windowCalls.size(), 1);

    bridge.windowCalls.clear();
    // Both presses land on the same point without movement, so the drag threshold is not reached.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, start);
    QVERIFY(bridge.windowCalls.contains(QStringLiteral("toggle_maximize")));
    QVERIFY(!bridge.windowCalls.contains(QStringLiteral("start_dragging")));

    bridge.windowCalls.clear();
    for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"}) {
      QQuickItem* button = findItem(layer.rootItem(), QLatin1String(name));
      QTest::mouseClick(&window, Qt::LeftButton, {},
                        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    }
    // The buttons are clicked in the order of the names above, so this checks both the operation
    // of each and that a click sends it once.
    QCOMPARE(bridge.windowCalls, (QStringList{"minimize", "toggle_maximize", "close"}));
  }
};

QTEST_MAIN(TitleBarTest)
#include "tst_title_bar.moc"
