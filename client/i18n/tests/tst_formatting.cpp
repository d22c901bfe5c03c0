/*
 * Pins the text that dates, times, numbers, comparisons and lower-casing give in Turkish and
 * English. Each data function fills a table of inputs and expected results, and the slot of the
 * same name runs once per row. Times are fixed and in UTC, so that neither the clock nor the time
 * zone of the machine changes a result. Comparisons are also run through sort keys, which ties the
 * two ways of ordering together.
 */
#include "i18n/Formatting.h"
#include "i18n/TextSortKey.h"

#include <QTest>
#include <QTimeZone>

using namespace murmela;

namespace {
// Passed to the formatter as the current time; the rows of relative times are measured from noon
// on 15 March 2024.
const QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(12, 0), QTimeZone::utc());
}

class FormattingTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void relativeTime_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Takes seconds before now, so ago(90 * 60) is 10:30 on the same day.
    const auto ago = [](qint64 seconds) { return QVariant(now.addSecs(-seconds)); };
    // Thirty seconds ago is -0.5 minutes, and a half rounds up to 0, which reads as "Just now".
    QTest::newRow("30 s ago") << Language::En << ago(30) << "Just now";
    QTest::newRow("30 s ago, Turkish") << Language::Tr << ago(30) << "Az önce";
    // 29.9 seconds is just under half a minute and rounds down to 0, so times slightly in the
    // future also read as "Just now".
    QTest::newRow("29.9 s ahead") << Language::En << QVariant(now.addMSecs(29'900)) << "Just now";
    QTest::newRow("90 s ago: -1.5 rounds up to -1") << Language::En << ago(90) << "1 minute ago";
    QTest::newRow("150 s ago: -2.5 rounds up to -2") << Language::En << ago(150) << "2 minutes ago";
    QTest::newRow("1 min ago") << Language::En << ago(60) << "1 minute ago";
    QTest::newRow("5 min ahead") << Language::En << QVariant(now.addSecs(300)) << "in 5 minutes";
    QTest::newRow("5 min ago, Turkish") << Language::Tr << ago(300) << "5 dakika önce";
    // The rounding of halves holds for hours too: -1.5 hours becomes -1 here, and -2.5 becomes -2
    // in the next row.
    QTest::newRow("90 min ago is one hour") << Language::En << ago(90 * 60) << "1 hour ago";
    QTest::newRow("150 min ago is two hours") << Language::En << ago(150 * 60) << "2 hours ago";
    QTest::newRow("150 min ago, Turkish") << Language::Tr << ago(150 * 60) << "2 saat önce";
    // One day either way has a word of its own in both languages instead of a number.
    QTest::newRow("a day ago is yesterday") << Language::En << ago(24 * 3600) << "yesterday";
    QTest::newRow("a day ago, Turkish") << Language::Tr << ago(24 * 3600) << "dün";
    QTest::newRow("a day ahead") << Language::En << QVariant(now.addDays(1)) << "tomorrow";
    QTest::newRow("3 days ago") << Language::En << ago(3 * 24 * 3600) << "3 days ago";
    // Eight days before 15 March is 7 March. At this distance the text is a date, with month and
    // day in the order of the language.
    QTest::newRow("8 days ago shows the date") << Language::En << ago(8 * 24 * 3600) << "Mar 07";
    QTest::newRow("8 days ago, Turkish") << Language::Tr << ago(8 * 24 * 3600) << "07 Mar";
    // Text in ISO form is accepted as a time as well as a QDateTime; 11:00 is one hour before
    // noon.
    QTest::newRow("ISO text") << Language::En << QVariant("2024-03-15T11:00:00Z") << "1 hour ago";
    // Text that cannot be read as a time must still give something to show, not an error or an
    // empty string.
    QTest::newRow("not a time") << Language::En << QVariant("soon") << "Just now";
  }
  void relativeTime() {
    QFETCH(Language, language);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(formatRelativeTime(value, language, now), text);
  }

  void datesAndTimes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QString>("text");
    // An empty map asks for the defaults of each formatter, which differ by language in order,
    // padding and clock.
    const QVariantMap none;
    QTest::newRow("date, English") << "date" << Language::En << none << "March 05, 2024";
    QTest::newRow("date, Turkish") << "date" << Language::Tr << none << "05 Mart 2024";
    QTest::newRow("time, English") << "time" << Language::En << none << "03:07 PM";
    QTest::newRow("time, Turkish") << "time" << Language::Tr << none << "15:07";
    QTest::newRow("date-time, English") << "dateTime" << Language::En << none << "Mar 5, 2024, 3:07 PM";
    QTest::newRow("date-time, Turkish") << "dateTime" << Language::Tr << none << "5 Mar 2024 15:07";
    // The same options serve both languages; the order of day and month and the separator come
    // from the language.
    QTest::newRow("numeric date, Turkish")
        << "date" << Language::Tr
        << QVariantMap{{"day", "2-digit"}, {"month", "2-digit"}, {"year", "numeric"}} << "05.03.2024";
    QTest::newRow("numeric date, English")
        << "date" << Language::En
        << QVariantMap{{"day", "2-digit"}, {"month", "2-digit"}, {"year", "numeric"}} << "03/05/2024";
    QTest::newRow("month and year") << "date" << Language::En
                                    << QVariantMap{{"month", "long"}, {"year", "numeric"}} << "March 2024";
    // The option overrides the English default, which shows the same time as "03:07 PM".
    QTest::newRow("24-hour clock asked in English")
        << "time" << Language::En
        << QVariantMap{{"hour", "2-digit"}, {"minute", "2-digit"}, {"hour12", false}} << "15:07";
  }
  void datesAndTimes() {
    QFETCH(QString, kind);
    QFETCH(Language, language);
    QFETCH(QVariantMap, options);
    QFETCH(QString, text);
    // The values are chosen to show the rules: day 5 and month 3 reveal zero padding, hour 15
    // tells the two clocks apart, and the 9 seconds must not appear in any row.
    const QVariant value(QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9), QTimeZone::utc()));
    if (kind == QLatin1String("date"))
      QCOMPARE(formatDate(value, language, options), text);
    else if (kind == QLatin1String("time"))
      QCOMPARE(formatTime(value, language, options), text);
    else
      QCOMPARE(formatDateTime(value, language, options), text);
  }

  // Unreadable input comes back unchanged here, while relative times answer "Just now" for it. The
  // last check makes sure that ISO text with milliseconds is still read as a time.
  void anInvalidTimeIsShownAsGiven() {
    QCOMPARE(formatDate(QStringLiteral("not a date"), Language::En), QStringLiteral("not a date"));
    QCOMPARE(formatDateTime(QString(), Language::Tr), QString());
    QCOMPARE(formatDate(QStringLiteral("2024-03-05T15:07:09.123Z"), Language::Tr),
             QStringLiteral("05 Mart 2024"));
  }

  void numbers_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<double>("number");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouping, English") << Language::En << 1234567.0 << QVariantMap() << "1,234,567";
    QTest::newRow("grouping, Turkish") << Language::Tr << 1234567.0 << QVariantMap() << "1.234.567";
    QTest::newRow("fraction, Turkish") << Language::Tr << 1234.5 << QVariantMap() << "1.234,5";
    // Two thirds is 0.6666…, which is rounded and not cut off at the third digit.
    QTest::newRow("at most three fraction digits") << Language::En << 2.0 / 3.0 << QVariantMap() << "0.667";
    // The minimum pads a whole number with zeros, where the default would show no fraction.
    QTest::newRow("minimum fraction digits")
        << Language::En << 3.0 << QVariantMap{{"minimumFractionDigits", 2}} << "3.00";
    QTest::newRow("no grouping") << Language::En << 12345.0 << QVariantMap{{"useGrouping", false}} << "12345";
    // The percent style multiplies by 100, and the sign stands before the number in Turkish and
    // after it in English.
    QTest::newRow("percent, Turkish") << Language::Tr << 0.42 << QVariantMap{{"style", "percent"}} << "%42";
    QTest::newRow("percent, English") << Language::En << 0.42 << QVariantMap{{"style", "percent"}} << "42%";
  }
  void numbers() {
    QFETCH(Language, language);
    QFETCH(double, number);
    QFETCH(QVariantMap, options);
    QFETCH(QString, text);
    QCOMPARE(formatNumber(number, language, options), text);
  }

  void comparisons_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // Compared character by character, "user 10" would come first, because "1" sorts before "2".
    QTest::newRow("digit runs as numbers") << Language::En << "user 2"
                                           << "user 10" << -1;
    QTest::newRow("digit runs, Turkish") << Language::Tr << "oda2"
                                         << "oda10" << -1;
    QTest::newRow("case does not count") << Language::En << "Ada"
                                         << "ada" << 0;
    // Ş stays a letter of its own in Turkish, so this row changes only the case, not the letter.
    QTest::newRow("case does not count, Turkish") << Language::Tr << "ŞULE"
                                                  << "şule" << 0;
    QTest::newRow("accent does not count") << Language::En << "Ayse"
                                           << "Ayşe" << 0;
    QTest::newRow("accent on a foreign letter, Turkish") << Language::Tr << "Jose"
                                                         << "José" << 0;
    QTest::newRow("letters in order") << Language::En << "Berk"
                                      << "Ceren" << -1;
    QTest::newRow("Turkish ç follows c") << Language::Tr << "Çınar"
                                         << "Cem" << 1;
    QTest::newRow("accents counted when asked") << Language::En << "Ayse"
                                                << "Ayşe" << -1;
  }
  void comparisons() {
    QFETCH(Language, language);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // The row name selects the options: a row whose name contains "when asked" compares with
    // accents counted. Keep those words out of the names of rows meant for the defaults.
    const QVariantMap options =
        QString::fromUtf8(QTest::currentDataTag()).contains(QLatin1String("when asked"))
            ? QVariantMap{{"sensitivity", "accent"}}
            : QVariantMap();
    const int result = compareText(a, b, language, options);
    // Only the sign of a comparison has a meaning, so it is reduced to -1, 0 or 1 before it is
    // checked.
    QCOMPARE((result > 0) - (result < 0), sign);
    // Swapping the texts must flip the sign, or keep 0 for equal texts; a sort relies on this.
    const int reverse = compareText(b, a, language, options);
    QCOMPARE((reverse > 0) - (reverse < 0), -sign);
    // Sort keys order the same way wherever the default options apply.
    if (options.isEmpty()) {
      // textSortKey takes no options, so the row with accents counted has no key to compare with.
      const int byKey = textSortKey(a, language).compare(textSortKey(b, language));
      QCOMPARE((byKey > 0) - (byKey < 0), sign);
    }
  }

  void lowerCase_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::newRow("dotless I in Turkish") << Language::Tr << "IŞIK"
                                          << "ışık";
    QTest::newRow("dotted İ in Turkish") << Language::Tr << "İSTANBUL"
                                         << "istanbul";
    QTest::newRow("English I") << Language::En << "ISTANBUL"
                               << "istanbul";
  }
  void lowerCase() {
    QFETCH(Language, language);
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QCOMPARE(lowerCaseText(text, language), lower);
  }
};

QTEST_GUILESS_MAIN(FormattingTest)
#include "tst_formatting.moc"
