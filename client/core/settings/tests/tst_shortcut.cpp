#include "core/settings/Shortcut.h"

#include <QTest>

using namespace murmela;

class ShortcutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("default") << "Alt+Shift+V" << true;
    QTest::newRow("all modifiers") << "CommandOrControl+Alt+Shift+F12" << true;
    QTest::newRow("key alone") << "Space" << true;
    QTest::newRow("digit") << "CommandOrControl+7" << true;
    QTest::newRow("F99") << "F99" << true;
    QTest::newRow("F100") << "F100" << false;
    QTest::newRow("F0") << "F0" << false;
    QTest::newRow("modifiers out of order") << "Shift+Alt+V" << false;
    QTest::newRow("modifier twice") << "Alt+Alt+V" << false;
    QTest::newRow("modifier as key") << "Alt+Shift" << false;
    QTest::newRow("two keys") << "A+B" << false;
    QTest::newRow("lower-case letter") << "Alt+v" << false;
    QTest::newRow("unknown key") << "Alt+Insert" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("trailing plus") << "Alt+" << false;
  }
  void parse() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto shortcut = parseShortcut(text);
    QCOMPARE(shortcut.has_value(), valid);
    if (valid)
      QCOMPARE(shortcut->toString(), text);
  }

  void normalizeKey_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("token");
    QTest::newRow("space bar") << " "
                               << "Space";
    QTest::newRow("letter") << "v"
                            << "V";
    QTest::newRow("digit") << "5"
                           << "5";
    QTest::newRow("function key") << "f11"
                                  << "F11";
    QTest::newRow("arrow") << "ArrowLeft"
                           << "Left";
    QTest::newRow("named") << "PageDown"
                           << "PageDown";
    QTest::newRow("blank") << "  "
                           << "";
    QTest::newRow("non-latin letter") << "ü"
                                      << "";
    QTest::newRow("modifier") << "Control"
                              << "";
    QTest::newRow("unsupported") << "CapsLock"
                                 << "";
  }
  void normalizeKey() {
    QFETCH(QString, name);
    QFETCH(QString, token);
    QCOMPARE(normalizeShortcutKey(name), token);
  }
};

QTEST_GUILESS_MAIN(ShortcutTest)
#include "tst_shortcut.moc"
