#pragma once

#include "Language.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace murmela {

// Locale-aware formatting with the locale tag of a language. Options follow the names of the web's Intl
// formatters: for dates and times "weekday" (long, short), "year" (numeric, 2-digit), "month" (numeric,
// 2-digit, long, short), "day", "hour", "minute", "second" (numeric, 2-digit), or "dateStyle" and
// "timeStyle" (full, long, medium, short); for numbers "minimumFractionDigits", "maximumFractionDigits",
// "useGrouping" and "style" (decimal, percent); for comparisons "sensitivity" (base, accent, case, variant)
// and "numeric".
//
// A value is a QDateTime, QDate, milliseconds since the epoch or an ISO 8601 text; a value that gives no
// valid time is returned as its own text.

// Default: two-digit day, long month name, numeric year.
QString formatDate(const QVariant& value, Language language, const QVariantMap& options = {});
// Default: two-digit hour and minute.
QString formatTime(const QVariant& value, Language language, const QVariantMap& options = {});
// Default: medium date style, short time style.
QString formatDateTime(const QVariant& value, Language language, const QVariantMap& options = {});
QString formatNumber(double number, Language language, const QVariantMap& options = {});
// "Just now" within half a minute; then minutes, hours and days in the locale's own wording
// ("yesterday"); a week or more away shows the date with day and short month.
QString formatRelativeTime(const QVariant& value, Language language,
                           const QDateTime& now = QDateTime::currentDateTimeUtc());
// Collation of the locale; by default letter case and accents do not count and digit runs compare as
// numbers ("2" before "10").
int compareText(const QString& a, const QString& b, Language language, const QVariantMap& options = {});
// Lower case by the rules of the locale (Turkish dotted and dotless i).
QString lowerCaseText(const QString& text, Language language);

// The time a value stands for, or an invalid QDateTime.
QDateTime toDateTime(const QVariant& value);

} // namespace murmela
