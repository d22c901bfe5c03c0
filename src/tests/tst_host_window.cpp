/*
 * Runs the desktop window and the QML client together in one process and checks how they act on
 * each other: closing, restoring, title bar buttons, reloading and toasts. HostedClient wires
 * window, bridge and client layer; tests that need no host pass a null bridge instead. Controls
 * are found by object name in the visual tree and clicked with simulated mouse events, and results
 * that arrive through the event loop are awaited with QTRY macros. Windows are locals of their
 * test, so the free functions that show or toggle the main window find the one of the running
 * test.
 */
#include "app/ClientLayer.h"
#include "app/ClientLayerHolder.h"
#include "core/ClientContext.h"
#include "core/state/ToastStore.h"
#include "host/CoreServices.h"
#include "host/DesktopHostBridge.h"
#include "host/MainWindow.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace murmela;
using namespace murmela::host;

namespace {
// Depth-first search that returns the first match, or null if there is none. It follows
// childItems() and not QObject children, because items made by a Repeater, for example, are
// reached through their visual parent. The root must not be null.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (root->objectName() == name)
    return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findItem(child, name))
      return found;
  }
  return nullptr;
}

// Collects matches in the same order as findItem but goes on below a match, so nested items of the
// same name are all counted, visible or not.
QList<QQuickItem*> findItems(QQuickItem* root, const QString& name) {
  QList<QQuickItem*> found;
  if (root->objectName() == name)
    found << root;
  for (QQuickItem* child : root->childItems())
    found << findItems(child, name);
  return found;
}

// Sends the click to the window at the item's centre: a 40x20 item at scene position (100, 10) is
// clicked at (120, 20). Whatever lies on top there receives it, so the item must already be laid
// out and uncovered.
void click(QQuickWindow& window, QQuickItem* item) {
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

// Member order matters. The bridge is built from commands and services, so they come before it,
// and the layer comes last so that it is destroyed while the window and bridge it was given still
// exist.
struct HostedClient {
  CommandDispatcher commands;
  PlatformServices services;
  MainWindow window;
  DesktopHostBridge bridge{commands, services, AllowList::mainWindow()};
  std::unique_ptr<ClientLayer> layer;

  HostedClient() {
    services.add(std::make_unique<DeepLinkService>(QStringList{"murmela"}, QStringList{}));
    services.add(std::make_unique<WindowService>("main"));
    // The bridge is the context object, so the connection ends with it; it is destroyed before the
    // window, and a late resize cannot reach it.
    QObject::connect(&window, &MainWindow::resized, &bridge,
                     [this] { bridge.emitEvent("window://resized", {}); });
    window.show();
    // Created last, so the client finds the services registered and the window shown when it
    // loads.
    layer = std::make_unique<ClientLayer>(&window, &bridge);
  }
};
} // namespace

class HostWindowTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Sends the standard paths to Qt's test locations, so that clients do not read or write the
  // user's own settings. It runs once, before the first client exists.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void windowSettings() {
    MainWindow window;
    QCOMPARE(window.objectName(), QStringLiteral("main"));
    QCOMPARE(window.title(), QStringLiteral("Murmela"));
    QCOMPARE(window.size(), QSize(1280, 800));
    QCOMPARE(window.minimumSize(), QSize(900, 600));
    QCOMPARE(window.maximumSize(), QSize(16777215, 16777215));
    QVERIFY(window.flags() & Qt::FramelessWindowHint);
  }

  void closeHidesAndShowRestoresTheSameWindow() {
    HostedClient client;
    QVERIFY(client.layer->isLoaded());
    QVERIFY(QTest::qWaitForWindowExposed(&client.window));
    // Differs from the 1280x800 default and stays above the 900x600 minimum, so finding it again
    // later proves the size was kept and not reset.
    client.window.resize(1000, 700);
    QQuickItem* root = client.layer->rootItem();
    // Marks this client: a rebuilt one would start with an empty toast list, while the count below
    // must still be 1.
    client.layer->context()->toasts()->info("still here");

    QVERIFY(!client.window.close());     // the close is refused...
    QVERIFY(!client.window.isVisible()); // ...and the window hides
    QCOMPARE(findWindow("main"), &client.window);

    showMainWindow();
    QVERIFY(client.window.isVisible());
    QCOMPARE(client.window.size(), QSize(1000, 700));
    QCOMPARE(client.layer->rootItem(), root);
    QCOMPARE(client.layer->context()->toasts()->rowCount(), 1);

    toggleMainWindow();
    QVERIFY(!client.window.isVisible());
    toggleMainWindow();
    QVERIFY(client.window.isVisible());
  }

  void closeMinimisesWithoutATray() {
    MainWindow window;
    window.setCloseBehaviour(MainWindow::CloseBehaviour::Minimise);
    window.show();
    window.close();
    // A minimised window still counts as visible in Qt, which tells this behaviour from hiding;
    // the state flag below confirms it.
    QVERIFY(window.isVisible());
    QVERIFY(window.windowStates() & Qt::WindowMinimized);
    showMainWindow();
    QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
  }

  void titleBarButtonsDriveTheWindow() {
    HostedClient client;
    QVERIFY(QTest::qWaitForWindowExposed(&client.window));
    QQuickItem* root = client.layer->rootItem();
    QQuickItem* maximize = findItem(root, "maximizeButton");
    QVERIFY(maximize && maximize->isVisible());
    // The expected tips are the Turkish texts, so the test depends on the client starting in that
    // language.
    QCOMPARE(maximize->property("toolTip").toString(), QStringLiteral("Büyüt"));
    QCOMPARE(maximize->property("iconName").toString(), QStringLiteral("square"));
    click(client.window, maximize);
    // The window system may apply the new state later, so it is awaited, as is the tip. The icon
    // is compared without a wait and so must have changed by the time the tip has.
    QTRY_VERIFY(client.window.windowStates() & Qt::WindowMaximized);
    QTRY_COMPARE(maximize->property("toolTip").toString(), QStringLiteral("Eski boyuta getir"));
    QCOMPARE(maximize->property("iconName").toString(), QStringLiteral("copy"));

    click(client.window, findItem(root, "minimizeButton"));
    QTRY_VERIFY(client.window.windowStates() & Qt::WindowMinimized);
    // Brings the window back from its minimised state so that the close button can be clicked.
    showMainWindow();

    click(client.window, findItem(root, "closeButton"));
    QTRY_VERIFY(!client.window.isVisible());
  }

  void withoutHostTheWindowButtonsAreHidden() {
    QQuickWindow window;
    window.resize(900, 600);
    ClientLayer layer(&window, nullptr);
    QVERIFY(layer.isLoaded());
    QVERIFY(!layer.context()->isDesktopHost());
    // The buttons must still exist in the tree, since the result is used without a null check.
    // isVisible() on an item does not depend on the window being shown, so the check holds for
    // this unshown window.
    for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"})
      QVERIFY(!findItem(layer.rootItem(), name)->isVisible());
  }

  void reloadBuildsAFreshClientInTheSameWindow() {
    QQuickWindow window;
    ClientLayerHolder holder(&window, nullptr);
    // Belongs to the first lifetime and must not be used once the reload has run.
    ClientContext* first = holder.current()->context();
    first->toasts()->info("from the first lifetime");
    // QPointer turns null when the item is deleted, which is how the test sees that the old tree
    // is gone.
    QPointer<QQuickItem> firstRoot = holder.current()->rootItem();
    QSignalSpy reloaded(&holder, &ClientLayerHolder::reloaded);
    // Both calls go through the first context, so the reload has to wait for the event loop; run
    // inside the first call, it would destroy the object the second one uses. The spy also counts
    // on this, as wait() needs a signal emitted after it starts.
    first->requestReload();
    first->requestReload(); // a second request from the same lifetime is not a second reload
    QVERIFY(reloaded.wait());
    QCOMPARE(holder.reloads(), 1);
    QVERIFY(firstRoot.isNull());
    QVERIFY(holder.current()->isLoaded());
    QCOMPARE(holder.current()->rootItem()->parentItem(), window.contentItem());
    QCOMPARE(holder.current()->context()->toasts()->rowCount(), 0);
    // One root; the window's popup overlay, shared by every lifetime, is not a client item.
    const QList<QQuickItem*> items = window.contentItem()->childItems();
    QCOMPARE(std::count_if(items.begin(), items.end(),
                           [](const QQuickItem* item) { return !item->inherits("QQuickOverlay"); }),
             1);
  }

  void toastStackShowsAndDismisses() {
    HostedClient client;
    QVERIFY(QTest::qWaitForWindowExposed(&client.window));
    ToastStore* toasts = client.layer->context()->toasts();
    toasts->success("saved");
    toasts->error("failed");
    toasts->info("note");
    QQuickItem* root = client.layer->rootItem();
    // Waits for the view to create its items from the store; the success toast was added earlier
    // and is expected by then.
    QTRY_COMPARE(findItems(root, "toast-error").size(), 1);
    QCOMPARE(findItems(root, "toast-success").size(), 1);
    QCOMPARE(toasts->toasts().at(0).message, QStringLiteral("saved"));

    QQuickItem* errorToast = findItems(root, "toast-error").first();
    // Positions are set in the polish pass. Before it, the toasts may still overlap and the click
    // could dismiss another one.
    QTRY_VERIFY(!QQuickTest::qIsPolishScheduled(errorToast->parentItem())); // laid out before the click
    click(client.window, errorToast);
    QTRY_COMPARE(findItems(root, "toast-error").size(), 0);
    // The click must remove the toast from the store as well as from the view, leaving "saved" and
    // "note".
    QCOMPARE(toasts->rowCount(), 2);

    // The rest leave by themselves after four seconds.
    QSignalSpy gone(toasts, &ToastStore::countChanged);
    // With a lifetime of four seconds this allows six and returns as soon as the list is empty, so
    // the extra two cost nothing in a normal run.
    QTRY_COMPARE_WITH_TIMEOUT(toasts->rowCount(), 0, ToastStore::lifetimeMs + 2000);
  }
};

QTEST_MAIN(HostWindowTest)
#include "tst_host_window.moc"
