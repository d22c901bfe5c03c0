/*
 * Follows a translation from choosing the language to the finished text. The first tests cover the
 * choice from preference and platform tag, the next ones the lookup with its fallbacks and
 * placeholders in the built-in dictionary. The parser is tested on a small table in memory, and
 * the last test drives a Localization object through a series of changes, where each step depends
 * on the state left by the one before.
 */
#include "i18n/Dictionary.h"
#include "i18n/Localization.h"
#include "i18n/Translate.h"

#include <QSignalSpy>
#include <QTest>

using namespace murmela;

class TranslateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void resolveLocale_data() {
    QTest::addColumn<QString>("preference");
    QTest::addColumn<QString>("platformTag");
    QTest::addColumn<Language>("language");
    // An explicit preference decides alone; the platform tag matters only in the "system" rows.
    QTest::newRow("tr wins over an English platform") << "tr"
                                                      << "en-US" << Language::Tr;
    QTest::newRow("en wins over a Turkish platform") << "en"
                                                     << "tr-TR" << Language::En;
    // The region plays no part: en-GB gives the same language as en-US.
    QTest::newRow("system, British English") << "system"
                                             << "en-GB" << Language::En;
    // Case and surrounding spaces in the tag must not matter.
    QTest::newRow("system, capitals and spaces") << "system"
                                                 << "  EN-US " << Language::En;
    // A platform language that is neither of the two gives Turkish, just as an empty or null tag
    // does.
    QTest::newRow("system, German") << "system"
                                    << "de-DE" << Language::Tr;
    QTest::newRow("system, Turkish") << "system"
                                     << "tr-TR" << Language::Tr;
    QTest::newRow("system, empty tag") << "system"
                                       << "" << Language::Tr;
    QTest::newRow("system, no tag") << "system" << QString() << Language::Tr;
  }
  void resolveLocale() {
    QFETCH(QString, preference);
    QFETCH(QString, platformTag);
    QFETCH(Language, language);
    // The namespace is needed because the test slot has the same name and would hide the free
    // function.
    QCOMPARE(murmela::resolveLocale(preference, platformTag), language);
  }

  void lookups_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("text");
    const QVariantMap none;
    QTest::newRow("plain") << Language::En << "common.save" << none << "Save";
    QTest::newRow("plain Turkish") << Language::Tr << "common.cancel" << none << "İptal";
    // This is one of the keys that the English table lacks, so the Turkish text appears.
    QTest::newRow("English falls back to Turkish")
        << Language::En << "channelSidebar.modal.slowmodeLabel" << none << "Yavaş mod";
    QTest::newRow("missing key shows the key") << Language::En << "no.such.key" << none << "no.such.key";
    QTest::newRow("placeholder filled")
        << Language::En << "chat.forward.banner" << QVariantMap{{"channel", "general"}, {"author", "Ada"}}
        << "↪ Forwarded from #general by Ada";
    // Only the placeholder disappears; the space after it stays, which is why the expected text
    // starts with one.
    QTest::newRow("placeholder without parameter is empty")
        << Language::En << "chat.poll.totalVoters" << none << " voters";
    // This variant is valid but null, so it passes isValid and is caught only by the isNull check.
    QTest::newRow("placeholder with null parameter is empty")
        << Language::En << "chat.poll.totalVoters" << QVariantMap{{"count", QVariant::fromValue(nullptr)}}
        << " voters";
    // The parameter is a double, as numbers from QML or JSON can be; it must read "12" and not
    // "12.0".
    QTest::newRow("number parameter without fraction")
        << Language::En << "errors.api.messages.slowmode_rate_limited"
        << QVariantMap{{"retryAfterSeconds", 12.0}} << "Slowmode is on. Try again in 12 seconds.";
    // Without a parameter the template's own default is used, where a plain text would leave a
    // gap.
    QTest::newRow("template count default") << Language::En << "common.membersCount" << none << "0 members";
    QTest::newRow("template count given")
        << Language::Tr << "common.membersCount" << QVariantMap{{"count", 7}} << "7 üye";
    QTest::newRow("template actor default")
        << Language::En << "notifications.headline.tag" << none << "Someone mentioned you";
    // A null parameter falls back to the default just as a missing one does, and the default is in
    // the language of the entry.
    QTest::newRow("template actor default in Turkish")
        << Language::Tr << "notifications.headline.tag"
        << QVariantMap{{"actor", QVariant::fromValue(nullptr)}} << "Birisi seni etiketledi";
    QTest::newRow("template name default is empty")
        << Language::En << "typing.one" << none << " is typing...";
    // The separator and the "v" belong to the optional part, so they vanish with the version in
    // the next row.
    QTest::newRow("optional part given") << Language::En << "app.updater.installingTitle"
                                         << QVariantMap{{"version", "1.2.0"}} << "Updating Murmela · v1.2.0";
    QTest::newRow("optional part missing")
        << Language::En << "app.updater.installingTitle" << none << "Updating Murmela";
    QTest::newRow("optional maximum given") << Language::En << "serverSettings.invites.uses"
                                            << QVariantMap{{"used", 3}, {"max", 10}} << "Uses: 3 / 10";
    // The missing side of an optional part can have a text of its own, here the word for no limit,
    // instead of leaving nothing.
    QTest::newRow("optional maximum missing")
        << Language::En << "serverSettings.invites.uses" << QVariantMap{{"used", 3}} << "Uses: 3 / unlimited";
    QTest::newRow("optional maximum missing in Turkish")
        << Language::Tr << "serverSettings.invites.uses" << QVariantMap{{"used", 3}}
        << "Kullanım: 3 / sınırsız";
  }
  void lookups() {
    QFETCH(Language, language);
    QFETCH(QString, key);
    QFETCH(QVariantMap, params);
    QFETCH(QString, text);
    QCOMPARE(translateFor(language, key, params), text);
  }

  void theFormatOfTheDataFiles() {
    QString error;
    // A string value gives a plain entry and an object a template entry. The name "total" has
    // neither a default nor an optional part, and the parser accepts that.
    const auto table = Dictionary::parse(R"json({
      "a.plain": "Hi {name}",
      "a.template": {"template": "{n} of {total}{?max}", "defaults": {"n": 0},
                     "optional": {"max": {"given": " (max {max})", "missing": " (no max)"}}}
    })json",
                                         &error);
    QVERIFY(error.isEmpty());
    QVERIFY(!table.value(QStringLiteral("a.plain")).isTemplate);
    const DictionaryEntry entry = table.value(QStringLiteral("a.template"));
    QVERIFY(entry.isTemplate);
    QCOMPARE(entry.text, QStringLiteral("{n} of {total}{?max}"));
    QCOMPARE(entry.defaults.value(QStringLiteral("n")).toInt(), 0);
    QCOMPARE(entry.optionalParts.value(QStringLiteral("max")).missing, QStringLiteral(" (no max)"));

    // An array is valid JSON but not a table of keys, so it must set the error. The same variable
    // can be used again because it was checked to be empty above.
    Dictionary::parse("[1, 2]", &error);
    QVERIFY(!error.isEmpty());
  }

  void theLanguageFollowsThePreferenceAndThePlatform() {
    Localization localization;
    // With no preference set, German resolves to Turkish.
    localization.setPlatformLanguageTag(QStringLiteral("de-DE"));
    QCOMPARE(localization.languageCode(), QStringLiteral("tr"));
    QCOMPARE(localization.translate(QStringLiteral("common.close")), QStringLiteral("Kapat"));

    // The spy starts after the first tag is set, so it counts only the changes below.
    QSignalSpy changed(&localization, &Localization::languageChanged);
    localization.setPreference(QStringLiteral("en"));
    QCOMPARE(changed.count(), 1);
    // The locale tag follows the chosen language, not the platform, which still says de-DE.
    QCOMPARE(localization.localeTag(), QStringLiteral("en-US"));
    QCOMPARE(localization.translate(QStringLiteral("common.close")), QStringLiteral("Close"));

    // Going back to "system" uses the remembered de-DE tag again, so the language returns to
    // Turkish.
    localization.setPreference(QStringLiteral("system"));
    QCOMPARE(localization.languageCode(), QStringLiteral("tr"));
    localization.setPlatformLanguageTag(QStringLiteral("en-GB"));
    QCOMPARE(localization.languageCode(), QStringLiteral("en"));
    // The three notices are English by preference, Turkish through "system", and English through
    // the en-GB tag.
    QCOMPARE(changed.count(), 3);
    localization.setPlatformLanguageTag(QStringLiteral("en-US")); // same language: no notice
    QCOMPARE(changed.count(), 3);
  }
};

QTEST_GUILESS_MAIN(TranslateTest)
#include "tst_translate.moc"
