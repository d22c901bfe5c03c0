/*
 * Hands QML a set of JavaScript functions that translate, format and compare in the current
 * language. The constructor evaluates kWrappers once with this object as "o" and stores the
 * resulting functions. Each of them calls back into a method ending in "Now", which looks up the
 * language at that moment and passes the work to the free functions of the namespace.
 */
#include "I18n.h"

#include "Formatting.h"
#include "Localization.h"
#include "Translate.h"

namespace murmela {

namespace {
// Missing options arrive from JavaScript as undefined; the C++ side wants an empty map then.
const char* const kWrappers = R"js(
(function (o) {
  const m = (x) => (x === undefined || x === null) ? ({}) : x;
  return {
    t: (key, params) => o.translateNow(key, m(params)),
    formatDate: (value, options) => o.formatDateNow(value, m(options)),
    formatTime: (value, options) => o.formatTimeNow(value, m(options)),
    formatDateTime: (value, options) => o.formatDateTimeNow(value, m(options)),
    formatNumber: (number, options) => o.formatNumberNow(number, m(options)),
    formatRelativeTime: (value) => o.formatRelativeTimeNow(value),
    compareText: (a, b, options) => o.compareTextNow(a, b, m(options)),
    lowerCaseText: (text) => o.lowerCaseTextNow(text)
  };
})
)js";
} // namespace

I18n::I18n(Localization* localization, QJSEngine* js) : m_localization(localization) {
  connect(localization, &Localization::languageChanged, this, &I18n::languageChanged);
  // Must come before newQObject: the object has no parent yet, and the engine would otherwise take
  // ownership and could garbage-collect it.
  QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
  const QJSValue functions = js->evaluate(QString::fromUtf8(kWrappers)).call({js->newQObject(this)});
  // These names must match the keys in kWrappers and the getters in the header; a name without a
  // wrapper would be stored as undefined.
  for (const char* name : {"t", "formatDate", "formatTime", "formatDateTime", "formatNumber",
                           "formatRelativeTime", "compareText", "lowerCaseText"})
    m_functions.insert(QLatin1String(name), functions.property(QLatin1String(name)));
}

I18n* I18n::create(QQmlEngine* qml, QJSEngine* js) {
  // One per engine, owned by it: the functions it hands out belong to that engine.
  auto* i18n = new I18n(Localization::of(qml), js);
  i18n->setParent(qml);
  return i18n;
}

QString I18n::language() const {
  // The pointer is null when the engine has no localization attached or it was destroyed; Turkish
  // is the fallback here, in localeTag and in languageOf.
  return m_localization ? m_localization->languageCode() : QStringLiteral("tr");
}

QString I18n::localeTag() const {
  return m_localization ? m_localization->localeTag() : QStringLiteral("tr-TR");
}

static Language languageOf(const QPointer<Localization>& localization) {
  return localization ? localization->currentLanguage() : Language::Tr;
}

QString I18n::translateNow(const QString& key, const QVariantMap& params) const {
  return translateFor(languageOf(m_localization), key, params);
}

QString I18n::formatDateNow(const QVariant& value, const QVariantMap& options) const {
  // The qualifier is needed: inside the class, the property getter of the same name hides the free
  // function.
  return murmela::formatDate(value, languageOf(m_localization), options);
}

QString I18n::formatTimeNow(const QVariant& value, const QVariantMap& options) const {
  return murmela::formatTime(value, languageOf(m_localization), options);
}

QString I18n::formatDateTimeNow(const QVariant& value, const QVariantMap& options) const {
  return murmela::formatDateTime(value, languageOf(m_localization), options);
}

QString I18n::formatNumberNow(double number, const QVariantMap& options) const {
  return murmela::formatNumber(number, languageOf(m_localization), options);
}

QString I18n::formatRelativeTimeNow(const QVariant& value) const {
  return murmela::formatRelativeTime(value, languageOf(m_localization));
}

int I18n::compareTextNow(const QString& a, const QString& b, const QVariantMap& options) const {
  // The sign of the result fits a JavaScript sort callback directly.
  return murmela::compareText(a, b, languageOf(m_localization), options);
}

QString I18n::lowerCaseTextNow(const QString& text) const {
  return murmela::lowerCaseText(text, languageOf(m_localization));
}

} // namespace murmela
