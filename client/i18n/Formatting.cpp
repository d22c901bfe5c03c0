/*
 * Turns times, numbers and texts into English or Turkish wording and order. A time value goes
 * through toDateTime into formatWith, where patternsFor cuts the QLocale pattern down to the
 * fields that requestOf read from the options, and QLocale then prints it in local time. Relative
 * times round step by step into minutes, hours and days and fall back to formatDate. Comparisons
 * and sort keys share collatorFor, with accents removed beforehand where they must not count. The
 * pattern cache and the collator cache are thread_local, so they need no lock, and both are keyed
 * by language and options.
 */
#include "Formatting.h"
#include "TextSortKey.h"

#include "Translate.h"

#include <QCollator>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace murmela {

namespace {

// The locales are built once and live until the program ends, so callers may hold the reference. A
// caller that wants to change number options has to copy the locale first, as formatNumber does.
const QLocale& localeOf(Language language) {
  static const QLocale en(QLocale::English, QLocale::UnitedStates);
  static const QLocale tr(QLocale::Turkish, QLocale::Turkey);
  return language == Language::En ? en : tr;
}

// Options are few and small; their compact JSON is a stable cache key.
QString cacheKey(Language language, const QVariantMap& options) {
  // QVariantMap keeps its keys sorted, so equal options give the same text whatever order they
  // were set in. The tag in front keeps the two languages apart.
  return localeTag(language) + QLatin1Char('|') +
         QString::fromUtf8(
             QJsonDocument(QJsonObject::fromVariantMap(options)).toJson(QJsonDocument::Compact));
}

// --- dates and times -------------------------------------------------------------------------------

enum class Field { Weekday, Day, Month, Year, Hour, Minute, Second, AmPm, Zone, Other };

// One piece of a date or time pattern: a run of the same field letter, or the literal text between
// fields. Letter and count carry meaning only when isField is set; text holds the piece in both
// cases.
struct Token {
  bool isField = false;
  QChar letter;
  int count = 0;
  QString text;
};

// Splits a QLocale pattern into fields and literals. Neighbouring literals are merged, so "d 'de'
// MMMM" gives three tokens, d, " de " and MMMM, and reducePattern can take a separator as one
// token.
QList<Token> tokenize(const QString& pattern) {
  QList<Token> tokens;
  const auto addLiteral = [&](const QString& text) {
    if (!tokens.isEmpty() && !tokens.last().isField)
      tokens.last().text += text;
    else
      tokens.append({false, {}, 0, text});
  };
  // Letters outside this list count as literal text. The "z" is listed although no option asks for
  // it: as a field it is dropped by reducePattern, as a literal it would end up in a separator.
  static const QString fieldLetters = QStringLiteral("dMyhHmsaAzt");
  for (int i = 0; i < pattern.size();) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('\'')) {
      // Two quotes in a row stand for one quote character. With no closing quote the rest of the
      // pattern is literal and the loop ends.
      const int end = pattern.indexOf(QLatin1Char('\''), i + 1);
      addLiteral(end == i + 1 ? QStringLiteral("'")
                              : pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1));
      i = end < 0 ? pattern.size() : end + 1;
      continue;
    }
    if (!fieldLetters.contains(c)) {
      addLiteral(c);
      ++i;
      continue;
    }
    int j = i;
    while (j < pattern.size() && pattern.at(j) == c)
      ++j;
    // "AP" and "ap" are one field.
    if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && j < pattern.size() &&
        pattern.at(j).toLower() == QLatin1Char('p'))
      ++j;
    // The original spelling is kept in text because the AM/PM marker, and fields under the short
    // date style, are written back unchanged.
    tokens.append({true, c, j - i, pattern.mid(i, j - i)});
    i = j;
  }
  return tokens;
}

// The run length matters for "d" alone: "d" and "dd" are the day of the month, "ddd" and "dddd"
// the weekday name.
Field fieldOf(const Token& token) {
  switch (token.letter.unicode()) {
  case 'd':
    return token.count >= 3 ? Field::Weekday : Field::Day;
  case 'M':
    return Field::Month;
  case 'y':
    return Field::Year;
  case 'h':
  case 'H':
    return Field::Hour;
  case 'm':
    return Field::Minute;
  case 's':
    return Field::Second;
  case 'a':
  case 'A':
    return Field::AmPm;
  // requestOf never asks for the zone, so the zone letters in a locale's long time pattern are
  // dropped.
  case 't':
    return Field::Zone;
  default:
    return Field::Other;
  }
}

// The wanted fields and their widths, read from the options.
struct FieldRequest {
  // A field is wanted when its key is present; the value is the name of its width, such as
  // "numeric" or "long".
  QHash<Field, QString> width;
  bool keepBaseWidths = false; // short date style: the locale's own pattern as it is

  bool has(Field field) const { return width.contains(field); }
  bool hasDate() const {
    return has(Field::Weekday) || has(Field::Day) || has(Field::Month) || has(Field::Year);
  }
  bool hasTime() const { return has(Field::Hour) || has(Field::Minute) || has(Field::Second); }
};

// Reads the styles first and the single fields after them, so a named field replaces the width a
// style gave it. With dateStyle "medium" and month "long" the request is day numeric, month long,
// year numeric.
FieldRequest requestOf(const QVariantMap& options) {
  FieldRequest request;
  const QString dateStyle = options.value(QStringLiteral("dateStyle")).toString();
  const QString timeStyle = options.value(QStringLiteral("timeStyle")).toString();
  if (dateStyle == QLatin1String("full"))
    request.width.insert(Field::Weekday, QStringLiteral("long"));
  if (dateStyle == QLatin1String("full") || dateStyle == QLatin1String("long") ||
      dateStyle == QLatin1String("medium")) {
    request.width.insert(Field::Day, QStringLiteral("numeric"));
    request.width.insert(Field::Month, dateStyle == QLatin1String("medium") ? QStringLiteral("short")
                                                                            : QStringLiteral("long"));
    request.width.insert(Field::Year, QStringLiteral("numeric"));
  } else if (dateStyle == QLatin1String("short")) {
    request.keepBaseWidths = true;
    request.width.insert(Field::Day, QStringLiteral("numeric"));
    request.width.insert(Field::Month, QStringLiteral("numeric"));
    request.width.insert(Field::Year, QStringLiteral("numeric"));
  }
  if (!timeStyle.isEmpty()) {
    request.width.insert(Field::Hour, QStringLiteral("numeric"));
    request.width.insert(Field::Minute, QStringLiteral("2-digit"));
    // Any time style other than "short" adds seconds; there is no further difference between
    // "medium", "long" and "full".
    if (timeStyle != QLatin1String("short"))
      request.width.insert(Field::Second, QStringLiteral("2-digit"));
  }
  const std::pair<const char*, Field> named[] = {
      {"weekday", Field::Weekday}, {"day", Field::Day},       {"month", Field::Month},  {"year", Field::Year},
      {"hour", Field::Hour},       {"minute", Field::Minute}, {"second", Field::Second}};
  for (const auto& [name, field] : named) {
    const QString value = options.value(QLatin1String(name)).toString();
    // A missing or empty value leaves the field as the styles set it, so an empty text cannot
    // remove a field.
    if (!value.isEmpty())
      request.width.insert(field, value);
  }
  return request;
}

// Translates a width name into QLocale pattern letters. A width that matches no test takes the
// last form of its case, for example "M" for a month. Minutes and seconds have two digits whatever
// the width says.
QString fieldPattern(const Token& base, Field field, const QString& width, bool keepBaseWidth, bool hour12) {
  if (keepBaseWidth)
    return base.text;
  switch (field) {
  case Field::Weekday:
    return width == QLatin1String("long") ? QStringLiteral("dddd") : QStringLiteral("ddd");
  case Field::Day:
    return width == QLatin1String("2-digit") ? QStringLiteral("dd") : QStringLiteral("d");
  case Field::Month:
    if (width == QLatin1String("long"))
      return QStringLiteral("MMMM");
    if (width == QLatin1String("short"))
      return QStringLiteral("MMM");
    return width == QLatin1String("2-digit") ? QStringLiteral("MM") : QStringLiteral("M");
  case Field::Year:
    return width == QLatin1String("2-digit") ? QStringLiteral("yy") : QStringLiteral("yyyy");
  case Field::Hour: {
    // A numeric hour keeps the locale's own width ("h" in English, "HH" in Turkish).
    const QChar letter = hour12 ? QLatin1Char('h') : QLatin1Char('H');
    if (width == QLatin1String("2-digit"))
      return QString(2, letter);
    // The base width counts only if the base uses the same clock. "HH" stays "HH" on the 24-hour
    // clock, but a 12-hour request on that base gives a single "h".
    return QString(base.letter == letter ? base.count : 1, letter);
  }
  case Field::Minute:
    return QStringLiteral("mm");
  case Field::Second:
    return QStringLiteral("ss");
  default:
    return base.text;
  }
}

// Keeps the wanted fields of a locale pattern, each with its requested width; between two kept fields
// stands the separator that followed the first of them.
QString reducePattern(const QString& basePattern, const FieldRequest& request, bool hour12) {
  // Example: "dddd, MMMM d, yyyy" with a two-digit day, long month and numeric year. The weekday
  // is dropped, its ", " comes before any kept field and is ignored, and the result is "MMMM dd,
  // yyyy".
  QString out;
  QString separator;
  bool haveKept = false;
  bool separatorTaken = false;
  bool hourKept = false;
  for (const Token& token : tokenize(basePattern)) {
    if (!token.isField) {
      // Only the first literal after a kept field counts. For month and year out of "MMMM d,
      // yyyy", the space after the month is taken, the ", " after the dropped day is not, and the
      // result is "MMMM yyyy".
      if (haveKept && !separatorTaken) {
        separator = token.text;
        separatorTaken = true;
      }
      continue;
    }
    const Field field = fieldOf(token);
    bool keep = request.has(field);
    // The marker is not an option of its own: it follows an hour that was already kept, on the
    // 12-hour clock. A marker standing before the hour is dropped here, and patternsFor then adds
    // one at the end.
    if (field == Field::AmPm)
      keep = hourKept && hour12;
    if (!keep)
      continue;
    // The separator is written only once another kept field follows, so a dropped last field
    // leaves no trailing separator.
    if (haveKept)
      out += separator;
    out += field == Field::AmPm
               ? token.text
               : fieldPattern(token, field, request.width.value(field), request.keepBaseWidths, hour12);
    hourKept |= field == Field::Hour;
    haveKept = true;
    // Reset for the next gap, so that two fields with nothing between them do not inherit the
    // previous separator.
    separatorTaken = false;
    separator.clear();
  }
  return out;
}

// An empty pattern means that this half was not requested; formatWith then leaves it out.
struct DateTimePatterns {
  QString date;
  QString time;
};

// Builds the date and the time pattern for a set of options, once per thread, language and option
// set. Entries are never removed, so the cache grows with the number of different option sets.
DateTimePatterns patternsFor(Language language, const QVariantMap& options) {
  thread_local QHash<QString, DateTimePatterns> cache;
  const QString key = cacheKey(language, options);
  const auto cached = cache.constFind(key);
  if (cached != cache.constEnd())
    return *cached;

  const QLocale& locale = localeOf(language);
  const FieldRequest request = requestOf(options);
  DateTimePatterns patterns;
  if (request.hasDate()) {
    const QString month = request.width.value(Field::Month);
    // A numeric month needs the field order and separators of the short pattern, such as "M/d/yy";
    // a month name, or no month, takes those of the long one. The widths still come from the
    // request.
    const bool numericMonth = month == QLatin1String("numeric") || month == QLatin1String("2-digit");
    patterns.date = reducePattern(
        locale.dateFormat(numericMonth ? QLocale::ShortFormat : QLocale::LongFormat), request, false);
  }
  if (request.hasTime()) {
    // The short time pattern has no seconds, so a request for them has to start from the long one.
    const QString base =
        locale.timeFormat(request.has(Field::Second) ? QLocale::LongFormat : QLocale::ShortFormat);
    // An "h" in the base marks a 12-hour locale. The option overrides it only when present, so an
    // explicit false differs from a missing value: "h:mm AP" with false becomes "H:mm".
    bool hour12 = base.contains(QLatin1Char('h'));
    const QVariant hour12Option = options.value(QStringLiteral("hour12"));
    if (hour12Option.isValid())
      hour12 = hour12Option.toBool();
    patterns.time = reducePattern(base, request, hour12);
    // QLocale prints "h" on the 12-hour clock only if the pattern also holds a marker. A Turkish
    // "HH:mm" with hour12 set is reduced to "h:mm" and gets its " AP" here.
    if (hour12 && !patterns.time.contains(QLatin1String("AP")) && request.has(Field::Hour))
      patterns.time += QStringLiteral(" AP");
  }
  cache.insert(key, patterns);
  return patterns;
}

// Common path of the three public date and time functions. Options that name no field leave both
// patterns empty, and the result is then an empty text.
QString formatWith(const QVariant& value, Language language, const QVariantMap& options) {
  const QDateTime time = toDateTime(value);
  if (!time.isValid())
    return value.toString();
  const QDateTime local = time.toLocalTime();
  const QLocale& locale = localeOf(language);
  const DateTimePatterns patterns = patternsFor(language, options);
  QStringList parts;
  if (!patterns.date.isEmpty())
    parts << locale.toString(local, patterns.date);
  if (!patterns.time.isEmpty())
    parts << locale.toString(local, patterns.time);
  return parts.join(language == Language::En ? QStringLiteral(", ") : QStringLiteral(" "));
}

// --- relative times --------------------------------------------------------------------------------

qint64 roundHalfUp(double value) {
  // Halves go up, not away from zero: 1.5 becomes 2 but -1.5 becomes -1. So 90 seconds ahead reads
  // "in 2 minutes" and 90 seconds back "1 minute ago".
  return qint64(std::floor(value + 0.5));
}

// The sign gives the direction: negative is past, positive is future. Zero has no wording of its
// own; formatRelativeTime returns before it could pass one.
QString relativePhrase(qint64 amount, const char* unit, Language language) {
  const QString count = localeOf(language).toString(std::abs(amount));
  const QString unitName = QLatin1String(unit);
  if (language == Language::Tr) {
    if (unitName == QLatin1String("day") && std::abs(amount) == 1)
      return amount < 0 ? QStringLiteral("dün") : QStringLiteral("yarın");
    const QString word = unitName == QLatin1String("minute") ? QStringLiteral("dakika")
                         : unitName == QLatin1String("hour") ? QStringLiteral("saat")
                                                             : QStringLiteral("gün");
    // Turkish keeps the noun in the singular after a number, so unlike the English branch this one
    // needs no plural form.
    return count + QLatin1Char(' ') + word +
           (amount < 0 ? QStringLiteral(" önce") : QStringLiteral(" sonra"));
  }
  if (unitName == QLatin1String("day") && std::abs(amount) == 1)
    return amount < 0 ? QStringLiteral("yesterday") : QStringLiteral("tomorrow");
  const QString words =
      count + QLatin1Char(' ') + unitName + (std::abs(amount) == 1 ? QString() : QStringLiteral("s"));
  return amount < 0 ? words + QStringLiteral(" ago") : QStringLiteral("in ") + words;
}

// --- collation -------------------------------------------------------------------------------------

bool isTurkishLetter(QChar c) {
  static const QString letters = QStringLiteral("çÇğĞıİöÖşŞüÜ");
  return letters.contains(c);
}

// Drops accents for comparisons where they must not count; letters of the Turkish alphabet stay
// letters of their own in Turkish, as the locale's collation treats them.
QString withoutAccents(const QString& text, Language language) {
  bool ascii = true;
  for (QChar c : text)
    ascii = ascii && c.unicode() < 0x80;
  if (ascii)
    return text;
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c.unicode() < 0x80 || (language == Language::Tr && isTurkishLetter(c))) {
      out += c;
      continue;
    }
    // Decomposition splits an accented letter into its base letter and combining marks, and the
    // marks are left out. "Çağ café" becomes "Cag cafe" in English and "Çağ cafe" in Turkish.
    for (QChar part : QString(c).normalized(QString::NormalizationForm_D)) {
      if (part.category() != QChar::Mark_NonSpacing)
        out += part;
    }
  }
  return out;
}

struct CompareOptions {
  QString sensitivity = QStringLiteral("base");
  bool numeric = true;
};

// An option that is present replaces its default even when it is false or empty.
CompareOptions compareOptionsOf(const QVariantMap& options) {
  CompareOptions result;
  if (options.contains(QStringLiteral("sensitivity")))
    result.sensitivity = options.value(QStringLiteral("sensitivity")).toString();
  if (options.contains(QStringLiteral("numeric")))
    result.numeric = options.value(QStringLiteral("numeric")).toBool();
  return result;
}

// Returns a reference into this thread's cache. A later insert may move the entries, so use the
// reference before asking for another collator and do not hand it to another thread.
const QCollator& collatorFor(Language language, const QVariantMap& options) {
  thread_local QHash<QString, QCollator> cache;
  const QString key = cacheKey(language, options);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const CompareOptions parsed = compareOptionsOf(options);
    QCollator collator(localeOf(language));
    // The collator decides on letter case only; accents are handled by withoutAccents in the
    // callers. "accent" and unknown values ignore case.
    const bool caseCounts =
        parsed.sensitivity == QLatin1String("case") || parsed.sensitivity == QLatin1String("variant");
    collator.setCaseSensitivity(caseCounts ? Qt::CaseSensitive : Qt::CaseInsensitive);
    collator.setNumericMode(parsed.numeric);
    it = cache.insert(key, collator);
  }
  return *it;
}

} // namespace

// Chooses by the type stored in the variant and does not try to convert other types: a bool, for
// instance, gives an invalid time.
QDateTime toDateTime(const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::QDateTime:
    return value.toDateTime();
  case QMetaType::QDate:
    // The day starts in local time, so the conversion to local time in formatWith keeps the same
    // calendar day.
    return value.toDate().startOfDay();
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double: {
    const double ms = value.toDouble();
    // NaN and infinity have no integer value, and the cast below would be undefined for them.
    // Fractions of a millisecond are cut off.
    if (!std::isfinite(ms))
      return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
  }
  case QMetaType::QString: {
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
      return {};
    // A text with "Z" or an offset names a fixed instant; a time without one is read as local
    // time.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
      time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid()) {
      // A bare date is a day in UTC, as the web reads it.
      const QDate date = QDate::fromString(text, Qt::ISODate);
      if (date.isValid())
        time = date.startOfDay(QTimeZone::utc());
    }
    return time;
  }
  default:
    return {};
  }
}

// The defaults apply only to empty options and are not merged: passing just a month shows the
// month alone. By default 7 May 2024 reads "May 07, 2024" or "07 Mayıs 2024".
QString formatDate(const QVariant& value, Language language, const QVariantMap& options) {
  static const QVariantMap defaults{{QStringLiteral("day"), QStringLiteral("2-digit")},
                                    {QStringLiteral("month"), QStringLiteral("long")},
                                    {QStringLiteral("year"), QStringLiteral("numeric")}};
  return formatWith(value, language, options.isEmpty() ? defaults : options);
}

QString formatTime(const QVariant& value, Language language, const QVariantMap& options) {
  static const QVariantMap defaults{{QStringLiteral("hour"), QStringLiteral("2-digit")},
                                    {QStringLiteral("minute"), QStringLiteral("2-digit")}};
  return formatWith(value, language, options.isEmpty() ? defaults : options);
}

// By default the evening of 7 May 2024 reads "May 7, 2024, 9:05 PM" in English and "7 May 2024
// 21:05" in Turkish.
QString formatDateTime(const QVariant& value, Language language, const QVariantMap& options) {
  static const QVariantMap defaults{{QStringLiteral("dateStyle"), QStringLiteral("medium")},
                                    {QStringLiteral("timeStyle"), QStringLiteral("short")}};
  return formatWith(value, language, options.isEmpty() ? defaults : options);
}

QString formatNumber(double number, Language language, const QVariantMap& options) {
  if (!std::isfinite(number))
    return localeOf(language).toString(number);
  const bool percent = options.value(QStringLiteral("style")).toString() == QLatin1String("percent");
  // Both limits stay within 0 to 20, and the maximum never falls below the minimum. Without
  // options a plain number has up to 3 decimals and a percentage none.
  const int minDigits = std::clamp(options.value(QStringLiteral("minimumFractionDigits"), 0).toInt(), 0, 20);
  const int maxDigits = std::clamp(
      options.value(QStringLiteral("maximumFractionDigits"), std::max(minDigits, percent ? 0 : 3)).toInt(),
      minDigits, 20);
  // A copy, so that leaving out the group separator does not change the shared locale.
  QLocale locale = localeOf(language);
  if (options.contains(QStringLiteral("useGrouping")) &&
      !options.value(QStringLiteral("useGrouping")).toBool())
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString text = locale.toString(percent ? number * 100 : number, 'f', maxDigits);
  // The number was printed with the maximum of decimals; trailing zeros are now cut down to the
  // minimum. "1,234.500" becomes "1,234.5", and "12.000" loses its decimal point too and becomes
  // "12".
  if (maxDigits > minDigits) {
    const QString point = locale.decimalPoint();
    const qsizetype pointAt = text.lastIndexOf(point);
    if (pointAt >= 0) {
      qsizetype end = text.size();
      while (end - pointAt - point.size() > minDigits && text.at(end - 1) == QLatin1Char('0'))
        --end;
      if (end - pointAt - point.size() == 0)
        end = pointAt;
      text.truncate(end);
    }
  }
  // A small negative number can round to zero: -0.0004 prints as "-0.000", is trimmed to "-0" and
  // must not keep its sign.
  if (text == QLatin1String("-0"))
    text = QStringLiteral("0");
  if (!percent)
    return text;
  // Turkish writes the sign in front: 0.256 gives "%26", in English "26%".
  return language == Language::Tr ? QStringLiteral("%") + text : text + QStringLiteral("%");
}

QString formatRelativeTime(const QVariant& value, Language language, const QDateTime& now) {
  const QDateTime time = toDateTime(value);
  if (!time.isValid())
    return translateFor(language, QStringLiteral("notifications.time.justNow"));
  // Positive means ahead of now. Each larger unit is rounded from the rounded smaller one, so 23.5
  // hours ahead are 1410 minutes, then 24 hours, then one day, and read "tomorrow".
  const qint64 minutes = roundHalfUp(double(now.msecsTo(time)) / 60000.0);
  if (std::abs(minutes) < 1)
    return translateFor(language, QStringLiteral("notifications.time.justNow"));
  if (std::abs(minutes) < 60)
    return relativePhrase(minutes, "minute", language);
  const qint64 hours = roundHalfUp(double(minutes) / 60.0);
  if (std::abs(hours) < 24)
    return relativePhrase(hours, "hour", language);
  const qint64 days = roundHalfUp(double(hours) / 24.0);
  if (std::abs(days) < 7)
    return relativePhrase(days, "day", language);
  return formatDate(time, language,
                    {{QStringLiteral("day"), QStringLiteral("2-digit")},
                     {QStringLiteral("month"), QStringLiteral("short")}});
}

// Negative, zero or positive, as QCollator gives it. "base" and "case" strip accents first;
// "accent" and "variant" compare the texts as they are.
int compareText(const QString& a, const QString& b, Language language, const QVariantMap& options) {
  const QCollator& collator = collatorFor(language, options);
  const QString sensitivity = compareOptionsOf(options).sensitivity;
  if (sensitivity == QLatin1String("base") || sensitivity == QLatin1String("case"))
    return collator.compare(withoutAccents(a, language), withoutAccents(b, language));
  return collator.compare(a, b);
}

// Orders texts as compareText does with its default options, but the work per text is done once,
// which pays off when sorting long lists. Compare only keys made for the same language.
QCollatorSortKey textSortKey(const QString& text, Language language) {
  return collatorFor(language, {}).sortKey(withoutAccents(text, language));
}

QString lowerCaseText(const QString& text, Language language) {
  // QString::toLower ignores the locale and would turn a Turkish "I" into "i" instead of "ı".
  return localeOf(language).toLower(text);
}

} // namespace murmela
