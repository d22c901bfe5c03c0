/*
 * Checks the built-in dictionary against a key list kept in a file, against fixed counts, and
 * against the calls found in the source tree. The Turkish table is the reference: it must hold the
 * whole key set, and the English one is compared with it entry by entry. Adding or removing a key
 * therefore means updating the key list, the total and the count of its namespace together.
 */
#include "i18n/Dictionary.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace murmela;

namespace {
// Reads one key per line. A file that cannot be opened gives an empty set, which then fails the
// size check in the first test instead of passing unnoticed.
QSet<QString> expectedKeys() {
  QFile file(QStringLiteral(EXPECTED_KEYS_FILE));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QSet<QString> keys;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // Trimming drops carriage returns, and the check skips the empty piece that split leaves after
    // a final newline.
    if (!line.trimmed().isEmpty())
      keys.insert(QString::fromUtf8(line.trimmed()));
  }
  return keys;
}

// Collects names without the question mark, so "{max}" and "{?max}" both give "max". Repeats
// collapse in the set, so two languages may use a name a different number of times or in another
// order.
QSet<QString> placeholderNames(const DictionaryEntry& entry) {
  static const QRegularExpression placeholder(QStringLiteral("\\{[?]?([A-Za-z0-9_]+)\\}"));
  QSet<QString> names;
  for (const auto& match : placeholder.globalMatch(entry.text))
    names.insert(match.captured(1));
  return names;
}

// These keys must be absent from the English table, not merely allowed to be. Giving one an
// English text means taking it out of this list.
const QStringList slowModeKeys = {QStringLiteral("channelSidebar.modal.slowmodeLabel"),
                                  QStringLiteral("channelSidebar.modal.slowmodeHint"),
                                  QStringLiteral("channelSidebar.modal.slowmodeOff"),
                                  QStringLiteral("channelSidebar.modal.slowmodeSeconds"),
                                  QStringLiteral("channelSidebar.modal.slowmodeMinutes"),
                                  QStringLiteral("channelSidebar.modal.slowmodeHours")};
} // namespace

class DictionaryTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void turkishHoldsExactlyTheKeySetAndEnglishLacksOnlySlowMode() {
    const QSet<QString> expected = expectedKeys();
    QCOMPARE(expected.size(), 1454);
    const Dictionary& dictionary = Dictionary::builtIn();
    const QStringList trKeys = dictionary.keys(Language::Tr);
    const QSet<QString> tr(trKeys.begin(), trKeys.end());
    // The first difference catches keys the table has beyond the list, the second catches listed
    // keys it lacks; both empty means the sets are equal.
    QCOMPARE(tr - expected, QSet<QString>());
    QCOMPARE(expected - tr, QSet<QString>());

    const QStringList enKeys = dictionary.keys(Language::En);
    const QSet<QString> en(enKeys.begin(), enKeys.end());
    QCOMPARE(en - expected, QSet<QString>());
    // Equality with the slow mode keys fails both when another English key goes missing and when
    // one of these gains an English text.
    QCOMPARE(expected - en, QSet<QString>(slowModeKeys.begin(), slowModeKeys.end()));
  }

  void namespaceCounts_data() {
    QTest::addColumn<QString>("ns");
    QTest::addColumn<int>("count");
    // The counts add up to the 1454 keys that the first test expects, so a new key changes its row
    // here as well as that total.
    const std::pair<const char*, int> counts[] = {{"common", 23},
                                                  {"app", 43},
                                                  {"login", 43},
                                                  {"settings", 128},
                                                  {"serverSettings", 272},
                                                  {"reactionRoles", 26},
                                                  {"errors", 98},
                                                  {"pushToTalk", 7},
                                                  {"notifications", 28},
                                                  {"connection", 6},
                                                  {"empty", 4},
                                                  {"members", 18},
                                                  {"profile", 30},
                                                  {"moderation", 59},
                                                  {"mentions", 5},
                                                  {"chat", 161},
                                                  {"quickSwitcher", 11},
                                                  {"channelSidebar", 98},
                                                  {"voice", 70},
                                                  {"typing", 3},
                                                  {"presence", 5},
                                                  {"social", 167},
                                                  {"serverPermissions", 50},
                                                  {"createServer", 17},
                                                  {"invite", 1},
                                                  {"externalLink", 7},
                                                  {"inviteModal", 18},
                                                  {"screenShare", 32},
                                                  {"serverManage", 15},
                                                  {"serverSidebar", 6},
                                                  {"signalr", 3}};
    for (const auto& [ns, count] : counts)
      QTest::newRow(ns) << QString::fromLatin1(ns) << count;
  }
  void namespaceCounts() {
    QFETCH(QString, ns);
    QFETCH(int, count);
    int found = 0;
    // The whole part before the first dot is compared, so "inviteModal" keys do not count towards
    // "invite". Each match adds one, as true converts to 1.
    for (const QString& key : Dictionary::builtIn().keys(Language::Tr))
      found += key.section(QLatin1Char('.'), 0, 0) == ns;
    QCOMPARE(found, count);
  }

  // The rows above check only the namespaces they name; this catches one that has no row.
  void everyNamespaceIsOneOfTheThirtyOne() {
    QSet<QString> namespaces;
    for (const QString& key : Dictionary::builtIn().keys(Language::Tr))
      namespaces.insert(key.section(QLatin1Char('.'), 0, 0));
    QCOMPARE(namespaces.size(), 31);
  }

  void entryKindsAndPlaceholdersAgree() {
    const Dictionary& dictionary = Dictionary::builtIn();
    int templates = 0;
    int trPlaceholders = 0;
    int enPlaceholders = 0;
    // The keys come from the Turkish table, so the Turkish lookup finds an entry, while the
    // English one may return null.
    for (const QString& key : dictionary.keys(Language::Tr)) {
      const DictionaryEntry* tr = dictionary.find(Language::Tr, key);
      const DictionaryEntry* en = dictionary.find(Language::En, key);
      QVERIFY2(!tr->text.trimmed().isEmpty(), qPrintable(key));
      templates += tr->isTemplate;
      trPlaceholders += !tr->isTemplate && !placeholderNames(*tr).isEmpty();
      // Keys without an English entry leave the loop here, after their Turkish text has been
      // checked and counted.
      if (!en)
        continue;
      QVERIFY2(!en->text.trimmed().isEmpty(), qPrintable(key));
      QVERIFY2(en->isTemplate == tr->isTemplate, qPrintable(key));
      // A translation that drops or misspells a parameter fails here, because a parameter under
      // another name would never reach its text.
      QVERIFY2(placeholderNames(*en) == placeholderNames(*tr), qPrintable(key));
      // Default values may differ, since they hold words in each language; only their number is
      // compared.
      QVERIFY2(en->defaults.keys().size() == tr->defaults.keys().size(), qPrintable(key));
      QVERIFY2(en->optionalParts.keys() == tr->optionalParts.keys(), qPrintable(key));
      enPlaceholders += !en->isTemplate && !placeholderNames(*en).isEmpty();
    }
    QCOMPARE(templates, 106);
    // Shared keys agree in kind and placeholders by now, so the gap between 19 and 16 comes from
    // three plain texts with placeholders that have no English entry.
    QCOMPARE(trPlaceholders, 19);
    QCOMPARE(enPlaceholders, 16);
  }

  // Keys are written in code as translate("…"), translateFor(language, "…"), i18nKey("…") in C++ and
  // I18n.t("…") in QML; every such key must be in the dictionary.
  void everyKeyTheCodeUsesExists() {
    // The call name, for translateFor its first argument, an optional string wrapper, then the literal key.
    static const QRegularExpression uses(QStringLiteral(
        "(?:\\btranslate|\\bi18nKey|\\bI18n\\.t|\\btranslateFor\\s*\\([^,()]*(?:\\([^()]*\\))?\\s*,)"
        "\\s*\\(?\\s*(?:QStringLiteral\\s*\\(\\s*|QLatin1String\\s*\\(\\s*|u)?\"([^\"]+)\""));
    const Dictionary& dictionary = Dictionary::builtIn();
    QStringList unknown;
    int found = 0;
    for (const char* root : {"client", "src"}) {
      QDirIterator it(
          QStringLiteral(MURMELA_SOURCE_DIR "/") + QLatin1String(root),
          {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
          QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        // Tests may name missing keys on purpose.
        if (path.contains(QLatin1String("/tests/")))
          continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Capture 1 is the literal between the quotes, whichever call form or string wrapper
        // stands before it.
        for (const auto& match : uses.globalMatch(text)) {
          ++found;
          // Turkish is the last table that translateFor tries, so a key found there shows a text
          // in either language. Unknown keys are gathered so that one run reports them all with
          // their files.
          if (!dictionary.find(Language::Tr, match.captured(1)))
            unknown << match.captured(1) + QStringLiteral(" in ") + path;
        }
      }
    }
    // With no match the unknown list would be empty too, and the test would pass without having
    // checked a key.
    QVERIFY2(found > 0, "the scan found no key at all; the call forms or the source path are wrong");
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char('\n'))));
  }
};

// The tests only read files and tables, so a core application without a window system is enough.
QTEST_GUILESS_MAIN(DictionaryTest)
#include "tst_dictionary.moc"
