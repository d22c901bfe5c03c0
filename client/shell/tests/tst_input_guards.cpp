// Keys and secondary clicks the window handles before any item: blocked keys, Ctrl+K, Escape, and the
// edit menu on editable text only.
#include "shell/InputGuards.h"
#include "shell/QuickSwitcher.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace murmela;

// Checks how key presses and right clicks are filtered before the items of a window see them. A
// table first runs classifyKey() alone, with a key and its modifiers in and Block,
// ToggleQuickSwitcher or Pass out. The second test then installs InputGuards on a real
// QQuickWindow, sends it synthetic events and reads the outcome in three places: the keys a
// focused sink item receives, the open state of a QuickSwitcherModel, and a spy on
// editMenuRequested. Its steps share one window and running counters, so their order matters and a
// count includes what earlier steps added.
Q_DECLARE_METATYPE(KeyGuard)

class InputGuardsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void classify_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<KeyGuard>("guard");
    // Held as int so that combining two with | still gives an int; a row value has to match its
    // column's type exactly.
    const int ctrl = Qt::ControlModifier, meta = Qt::MetaModifier, shift = Qt::ShiftModifier,
              alt = Qt::AltModifier;
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << KeyGuard::Block;
    QTest::newRow("Shift+F5") << int(Qt::Key_F5) << shift << KeyGuard::Block;
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << KeyGuard::Block;
    QTest::newRow("Cmd+R") << int(Qt::Key_R) << meta << KeyGuard::Block;
    QTest::newRow("Ctrl+Shift+R") << int(Qt::Key_R) << (ctrl | shift) << KeyGuard::Block;
    QTest::newRow("F12") << int(Qt::Key_F12) << 0 << KeyGuard::Block;
    QTest::newRow("Ctrl+Shift+I") << int(Qt::Key_I) << (ctrl | shift) << KeyGuard::Block;
    QTest::newRow("Cmd+Alt+I") << int(Qt::Key_I) << (meta | alt) << KeyGuard::Block;
    QTest::newRow("Ctrl+Shift+J") << int(Qt::Key_J) << (ctrl | shift) << KeyGuard::Block;
    QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl << KeyGuard::Block;
    QTest::newRow("Cmd+U") << int(Qt::Key_U) << meta << KeyGuard::Block;
    QTest::newRow("Ctrl+K") << int(Qt::Key_K) << ctrl << KeyGuard::ToggleQuickSwitcher;
    QTest::newRow("Cmd+K") << int(Qt::Key_K) << meta << KeyGuard::ToggleQuickSwitcher;
    // The keypad flag comes along with the real modifiers and must not spoil the match, so the
    // modifiers cannot simply be compared for equality with Ctrl.
    QTest::newRow("Ctrl+K on the keypad")
        << int(Qt::Key_K) << (ctrl | int(Qt::KeypadModifier)) << KeyGuard::ToggleQuickSwitcher;
    // From here on come the near misses: a guarded key without its modifier, or with a different
    // set. An extra Shift matters for K but not for R: Ctrl+Shift+K passes, while Ctrl+Shift+R is
    // blocked like Ctrl+R.
    QTest::newRow("plain r") << int(Qt::Key_R) << 0 << KeyGuard::Pass;
    QTest::newRow("Shift+U") << int(Qt::Key_U) << shift << KeyGuard::Pass;
    QTest::newRow("Ctrl+I (italic)") << int(Qt::Key_I) << ctrl << KeyGuard::Pass;
    QTest::newRow("Ctrl+J") << int(Qt::Key_J) << ctrl << KeyGuard::Pass;
    QTest::newRow("plain k") << int(Qt::Key_K) << 0 << KeyGuard::Pass;
    QTest::newRow("Ctrl+Shift+K") << int(Qt::Key_K) << (ctrl | shift) << KeyGuard::Pass;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << KeyGuard::Pass;
    // classifyKey() sees just the key and modifiers, not whether the switcher is open, so Escape
    // passes here. Closing the switcher with it depends on state and is checked in
    // guardsOnTheWindow().
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << KeyGuard::Pass;
  }
  void classify() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(KeyGuard, guard);
    QCOMPARE(classifyKey(key, Qt::KeyboardModifiers(modifiers)), guard);
  }

  void guardsOnTheWindow() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import QtQuick.Controls.Basic
      Item {
        width: 400; height: 300
        property var keys: []
        TextField { objectName: "field"; x: 10; y: 10; width: 200; height: 40; text: "hello" }
        TextField { objectName: "readOnlyField"; x: 10; y: 60; width: 200; height: 40; readOnly: true }
        Text { objectName: "label"; x: 10; y: 110; width: 200; height: 40; text: "a message" }
        Item {
          objectName: "sink"; x: 10; y: 160; width: 200; height: 40; focus: true
          // Modifier presses of their own are not what the guards are about.
          Keys.onPressed: (event) => {
            if ([Qt.Key_Control, Qt.Key_Shift, Qt.Key_Alt, Qt.Key_Meta].indexOf(event.key) < 0)
              parent.keys = parent.keys.concat([event.key])
          }
        }
      })",
                      QUrl(QStringLiteral("qrc:/guards.qml")));
    // create() hands the object to the caller. setParentItem() below sets the visual parent and
    // not the owner, so this pointer still has to delete the tree.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(root, qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(400, 300);
    root->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.requestActivate();
    QQuickItem* sink = root->findChild<QQuickItem*>(QStringLiteral("sink"));
    // Keys that the guards let through go to the item with active focus, so without this the sink
    // would count nothing.
    sink->forceActiveFocus();

    QuickSwitcherModel switcher;
    InputGuards guards;
    guards.setWindow(&window);
    guards.setQuickSwitcher(&switcher);
    QSignalSpy editMenu(&guards, &InputGuards::editMenuRequested);

    const auto keysSeen = [&] { return root->property("keys").toList().size(); };
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // Zero alone could also mean that the sink has no focus; the plain A that follows arrives and
    // rules that out.
    QCOMPARE(keysSeen(), 0);
    QTest::keyClick(&window, Qt::Key_A);
    QCOMPARE(keysSeen(), 1);

    // Signed out the switcher does not open; signed in Ctrl+K toggles it and Escape closes it.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(!switcher.isOpen());
    guards.setProperty("quickSwitcherEnabled", true);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(switcher.isOpen());
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(!switcher.isOpen());
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!switcher.isOpen());
    // Still 1 from the A: the four Ctrl+K presses and the Escape that closed the switcher were all
    // kept from the items, including the Ctrl+K pressed while the switcher was disabled.
    QCOMPARE(keysSeen(), 1);
    QTest::keyClick(&window, Qt::Key_Escape); // with the switcher closed Escape reaches the items
    QCOMPARE(keysSeen(), 2);

    // The edit menu: on an editable field only.
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(50, 30));
    // The point (50, 30) lies in the editable field, which covers x 10 to 210 and y 10 to 50.
    QCOMPARE(editMenu.size(), 1);
    QCOMPARE(editMenu.at(0).at(0).value<QQuickItem*>()->objectName(), QStringLiteral("field"));
    // These right clicks hit the read-only field (y 60 to 100), the label (y 110 to 150) and empty
    // space, and the last click is a left one on the editable field. None may add a request, so
    // the count stays at 1.
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(50, 80));
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(50, 130));
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(390, 290));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 30));
    QCOMPARE(editMenu.size(), 1);
  }
};

QTEST_MAIN(InputGuardsTest)
#include "tst_input_guards.moc"
