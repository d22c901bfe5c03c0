/*
 * Turns a key into display text by looking it up, then filling its placeholders. The lookup falls
 * through three steps, and the entry it settles on decides whether template rules apply. Both
 * kinds of text go through the same brace scan and differ only in the callback that supplies each
 * replacement.
 */
#include "Translate.h"

#include "Dictionary.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace murmela {

namespace {
bool hasValue(const QVariant& value) {
  return value.isValid() && !value.isNull();
}

QString textOf(const QVariant& value) {
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
    // Numbers arrive from JSON and QML as doubles; a whole number shows without a fraction.
    const double number = value.toDouble();
    // Below 1e15 a whole double is exact and fits qint64, so 12.0 becomes "12"; 1.5, infinities
    // and larger numbers go through toString.
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
      return QString::number(qint64(number));
  }
  return value.toString();
}

QString substitute(const QString& text, const std::function<QString(const QString&, bool)>& replacement) {
  static const QRegularExpression placeholder(QStringLiteral("\\{([?]?)([A-Za-z0-9_]+)\\}"));
  QString out;
  qsizetype last = 0;
  auto it = placeholder.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(text).mid(last, match.capturedStart() - last);
    // The replacement goes straight to the output and is not scanned again, so a parameter value
    // that contains braces stays as it is.
    out += replacement(match.captured(2), !match.capturedView(1).isEmpty());
    last = match.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

QString renderTemplate(const DictionaryEntry& entry, const QVariantMap& params) {
  const auto valueOf = [&](const QString& name) -> QString {
    const QVariant value = params.value(name);
    if (hasValue(value))
      return textOf(value);
    return textOf(entry.defaults.value(name));
  };
  return substitute(entry.text, [&](const QString& name, bool optional) -> QString {
    if (!optional)
      return valueOf(name);
    const DictionaryEntry::OptionalPart part = entry.optionalParts.value(name);
    const QVariant value = params.value(name);
    // Empty text counts as missing here, unlike for an ordinary placeholder. The entry's defaults
    // do not help to choose the part; they only fill names inside the given text.
    if (!hasValue(value) || textOf(value).isEmpty())
      return part.missing;
    return substitute(part.given, [&](const QString& inner, bool) { return valueOf(inner); });
  });
}
} // namespace

QString translateFor(Language language, const QString& key, const QVariantMap& params) {
  const Dictionary& dictionary = Dictionary::builtIn();
  const DictionaryEntry* entry = dictionary.find(language, key);
  // An entry with empty text is treated like an absent one.
  if (!entry || entry->text.isEmpty())
    entry = dictionary.find(Language::Tr, key);
  if (!entry || entry->text.isEmpty())
    return key;
  if (entry->isTemplate)
    return renderTemplate(*entry, params);
  return substitute(entry->text, [&](const QString& name, bool optional) -> QString {
    // Plain texts have no optional parts; such a brace stays as written.
    if (optional)
      return QStringLiteral("{?") + name + QLatin1Char('}');
    const QVariant value = params.value(name);
    return hasValue(value) ? textOf(value) : QString();
  });
}

} // namespace murmela
