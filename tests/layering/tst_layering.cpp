// The client's folders link only downward: every include and QML import is checked against the
// allowed edges in allowed-edges.txt.
#include "LayerRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela::layering;

namespace {

// Each line names direct lower folders, so anything further down is reachable only by following
// the chain. timeline and composer share shell but have no edge between them, and voice has no
// line at all; the cases below depend on both.
const char* const kRules = R"(
i18n:
core: i18n
controls: core
shell: controls
timeline: shell
composer: shell
app: timeline composer
host: app
)";

// Makes the parent folders first, since QFile does not create them. A failed QVERIFY returns from
// this helper only, so the calling test carries on with the failure recorded.
void write(const QDir& dir, const QString& path, const QByteArray& text) {
  QVERIFY(dir.mkpath(QFileInfo(dir.filePath(path)).path()));
  QFile file(dir.filePath(path));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// An unreadable file and an empty one both give an empty string, so the caller has to check that
// rules really came out of it.
QString readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class LayeringTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // app reaches i18n in five steps: timeline, shell, controls, core, i18n. The refusals cover an
  // upward edge, two siblings and the lowest folder looking up.
  void rulesCloseOverLowerFolders() {
    QString error;
    const LayerRules rules = LayerRules::parse(QString::fromUtf8(kRules), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(rules.allows("app", "i18n"));
    QVERIFY(rules.allows("timeline", "core"));
    QVERIFY(!rules.allows("core", "shell"));
    QVERIFY(!rules.allows("timeline", "composer"));
    QVERIFY(!rules.allows("i18n", "core"));
  }

  void badRulesAreRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no colon") << "core i18n"
                              << "line 1";
    QTest::newRow("cycle") << "a: b\nb: a"
                           << "reaches itself";
    QTest::newRow("unknown lower folder") << "a: b"
                                          << "has no line";
  }
  // The returned rules are dropped; what counts is that the error holds the expected fragment.
  void badRulesAreRefused() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    QString error;
    LayerRules::parse(text, &error);
    QVERIFY2(error.contains(message), qPrintable(error));
  }

  // A non-empty "wrong" is a fragment of Violation::describe(), so a row can pin the file and line
  // or just the two folders.
  void edgesInATree_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("wrong"); // empty: allowed
    QTest::newRow("downward include")
        << "client/timeline/View.cpp" << QByteArray("#include \"core/Store.h\"\n") << "";
    QTest::newRow("own folder, bare name")
        << "client/core/Store.cpp" << QByteArray("#include \"Store.h\"\n") << "";
    QTest::newRow("system header") << "client/core/Store.cpp" << QByteArray("#include <QObject>\n") << "";
    QTest::newRow("upward include")
        << "client/core/Context.cpp" << QByteArray("#include <QObject>\n#include \"shell/Nav.h\"\n")
        << "client/core/Context.cpp:2: #include \"shell/Nav.h\" (core may not use shell)";
    QTest::newRow("sibling feature") << "client/composer/Draft.cpp"
                                     << QByteArray("#include \"timeline/Content.h\"\n")
                                     << "(composer may not use timeline)";
    QTest::newRow("the client includes the host")
        << "client/app/Layer.cpp" << QByteArray("#include \"host/Bridge.h\"\n") << "(app may not use host)";
    QTest::newRow("upward QML import")
        << "client/controls/Button.qml" << QByteArray("import QtQuick\nimport Murmela.Shell\nItem {}\n")
        << "client/controls/Button.qml:2: import Murmela.Shell (controls may not use shell)";
    // The bare module name has no folder part and counts as app, the top client folder.
    QTest::newRow("the top module") << "client/timeline/Row.qml" << QByteArray("import Murmela\nItem {}\n")
                                    << "(timeline may not use app)";
    QTest::newRow("downward QML import")
        << "client/app/Main.qml" << QByteArray("import Murmela.Timeline\nimport Murmela.I18n\n") << "";
    // voice is missing from kRules, so it may not use even core.
    QTest::newRow("a folder without a line")
        << "client/voice/Room.cpp" << QByteArray("#include \"core/Store.h\"\n") << "(voice may not use core)";
    QTest::newRow("tests are not checked")
        << "client/core/tests/tst_x.cpp" << QByteArray("#include \"app/Layer.h\"\n") << "";
  }
  // The temporary tree holds just this one file, so a wrong edge must give exactly one violation.
  void edgesInATree() {
    QFETCH(QString, path);
    QFETCH(QByteArray, text);
    QFETCH(QString, wrong);
    QTemporaryDir dir;
    write(QDir(dir.path()), path, text);
    const QList<Violation> found =
        checkTree(dir.path(), LayerRules::parse(QString::fromUtf8(kRules), nullptr));
    if (wrong.isEmpty()) {
      // value(0) gives a default Violation for an empty list, so the message can be built even
      // when nothing was found.
      QVERIFY2(found.isEmpty(), qPrintable(found.value(0).describe()));
    } else {
      QCOMPARE(found.size(), 1);
      QVERIFY2(found.first().describe().contains(wrong), qPrintable(found.first().describe()));
    }
  }

  void theProjectKeepsItsLayers() {
    const QString root = QStringLiteral(MURMELA_SOURCE_DIR);
    QString error;
    const LayerRules rules =
        LayerRules::parse(readFile(root + QStringLiteral("/tests/layering/allowed-edges.txt")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without this, a rules file that could not be read might pass for one with no folders in it.
    QVERIFY(rules.knows(QStringLiteral("core")));
    const QList<Violation> found = checkTree(root, rules);
    // Gathers the violations into one message, so a single run shows the whole list.
    QStringList lines;
    for (const Violation& violation : found)
      lines.append(violation.describe());
    QVERIFY2(found.isEmpty(),
             qPrintable(QStringLiteral("wrong-way edges:\n") + lines.join(QLatin1Char('\n'))));
  }
};

QTEST_GUILESS_MAIN(LayeringTest)
#include "tst_layering.moc"
