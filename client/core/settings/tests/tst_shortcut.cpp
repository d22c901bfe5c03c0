/*
 * Checks how shortcuts are parsed, how key names become tokens, how a key press is captured and
 * how a shortcut is shown to the user. Qt Test calls a slot once for each row of its partner named
 * with _data, and QFETCH reads that row's columns by name and type. Together the rows fix the
 * accepted spelling: modifiers in the order CommandOrControl, Alt, Shift, then one key, joined by
 * plus signs.
 */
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
    // The function key range is tested at its edges: F99 is accepted, while F100 and F0 are
    // refused.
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
    // A failed QCOMPARE leaves the function, so the dereference below is reached only when the
    // optional holds a value.
    QCOMPARE(shortcut.has_value(), valid);
    if (valid)
      QCOMPARE(shortcut->toString(), text);
  }

  // An empty token is the expected answer for a name that can't be the main key of a shortcut,
  // which covers modifiers as well as unsupported keys.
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
    // One space is the space bar but two spaces are no key, so trimming the input before the
    // lookup would make these two cases look the same.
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

  // One key press while capturing: the modifiers held (ctrl, alt, shift, meta) and the produced key name.
  void capture_data() {
    // The modifiers column holds one letter per held modifier, in no particular order: "ma" means
    // meta and alt, and the expected text still puts CommandOrControl before Alt.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("modifiers");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("textKey");
    QTest::newRow("control shift letter") << "K"
                                          << "cs"
                                          << "CommandOrControl+Shift+K"
                                          << "";
    QTest::newRow("meta alt function key") << "F5"
                                           << "ma"
                                           << "CommandOrControl+Alt+F5"
                                           << "";
    // Control and meta both map to CommandOrControl, so holding the two must still write it once.
    QTest::newRow("control and meta once") << "p"
                                           << "cm"
                                           << "CommandOrControl+P"
                                           << "";
    QTest::newRow("alt space") << " "
                               << "a"
                               << "Alt+Space"
                               << "";
    QTest::newRow("arrow") << "ArrowUp"
                           << "c"
                           << "CommandOrControl+Up"
                           << "";
    QTest::newRow("key alone") << "F9"
                               << ""
                               << "F9"
                               << "";
    // Pressing a modifier sets its own flag too, yet without a main key the result is a message
    // key and no shortcut.
    QTest::newRow("lone shift") << "Shift"
                                << "s"
                                << ""
                                << "pushToTalk.primaryKeyRequired";
    QTest::newRow("lone control") << "Control"
                                  << "c"
                                  << ""
                                  << "pushToTalk.primaryKeyRequired";
    QTest::newRow("sharp s") << "ß"
                             << ""
                             << ""
                             << "pushToTalk.unsupportedKey";
    QTest::newRow("caps lock") << "CapsLock"
                               << "a"
                               << ""
                               << "pushToTalk.unsupportedKey";
    // Escape cancels only when no modifier is held; in the next row Shift turns it into an
    // ordinary key.
    QTest::newRow("plain escape") << "Escape"
                                  << ""
                                  << ""
                                  << "pushToTalk.captureCancelled";
    QTest::newRow("shift escape") << "Escape"
                                  << "s"
                                  << "Shift+Escape"
                                  << "";
  }
  void capture() {
    QFETCH(QString, key);
    QFETCH(QString, modifiers);
    QFETCH(QString, shortcut);
    QFETCH(QString, textKey);
    const ShortcutCapture got = captureShortcut(key, modifiers.contains('c'), modifiers.contains('a'),
                                                modifiers.contains('s'), modifiers.contains('m'));
    QCOMPARE(got.shortcut.value_or(QString()), shortcut);
    // value_or() above makes a missing shortcut and an empty one look alike, so this check demands
    // that a refusal holds no value at all.
    QCOMPARE(got.shortcut.has_value(), !shortcut.isEmpty());
    QCOMPARE(got.textKey, textKey);
  }

  void format_data() {
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("text");
    QTest::newRow("default elsewhere") << "Alt+Shift+V"
                                       << "debian"
                                       << "Alt + Shift + V";
    QTest::newRow("default on a mac") << "Alt+Shift+V"
                                      << "macos"
                                      << "Option + Shift + V";
    QTest::newRow("command on a mac") << "CommandOrControl+Alt+P"
                                      << "MacOS"
                                      << "Cmd + Option + P";
    QTest::newRow("control elsewhere") << "CommandOrControl+Alt+P"
                                       << "windows"
                                       << "Ctrl + Alt + P";
    QTest::newRow("key alone") << "F5"
                               << "osx-mac"
                               << "F5";
  }
  void format() {
    QFETCH(QString, shortcut);
    QFETCH(QString, platform);
    QFETCH(QString, text);
    QCOMPARE(formatShortcut(shortcut, platform).value_or(QString()), text);
  }

  // Both an empty string and nullopt stand for no shortcut, and formatting them must give no value
  // rather than an empty text.
  void formatUnassigned() {
    QVERIFY(!formatShortcut(QString(), QStringLiteral("debian")));
    QVERIFY(!formatShortcut(std::nullopt, QStringLiteral("macos")));
  }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below supplies
// the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(ShortcutTest)
#include "tst_shortcut.moc"
