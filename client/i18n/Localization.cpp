/*
 * Keeps the preference and the platform tag and derives the language from both. A change to either
 * ends in refresh, which signals only a different result. Engines find their instance through a
 * dynamic property.
 */
#include "Localization.h"

#include "Translate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QQmlEngine>

namespace murmela {

namespace {
constexpr const char* kEngineProperty = "_murmelaLocalization";
}

Localization::Localization(QString preference, QObject* parent) :
    QObject(parent), m_preference(std::move(preference)), m_platformTag(systemLanguageTag()) {
  // Locale changes arrive as events of the application object, so it must exist before this
  // constructor runs for them to be noticed.
  if (QCoreApplication::instance())
    QCoreApplication::instance()->installEventFilter(this);
  m_language = resolveLocale(m_preference, m_platformTag);
}

void Localization::setPreference(const QString& preference) {
  m_preference = preference;
  refresh();
}

Localization* Localization::of(const QQmlEngine* engine) {
  if (!engine)
    return nullptr;
  return qobject_cast<Localization*>(engine->property(kEngineProperty).value<QObject*>());
}

void Localization::attachTo(QQmlEngine* engine) {
  // The engine stores a plain pointer and takes no ownership.
  engine->setProperty(kEngineProperty, QVariant::fromValue<QObject*>(this));
}

QString Localization::languageCode() const {
  return murmela::languageCode(m_language);
}

QString Localization::localeTag() const {
  return murmela::localeTag(m_language);
}

QString Localization::systemLanguageTag() {
  const QStringList languages = QLocale::system().uiLanguages();
  return languages.isEmpty() ? QString() : languages.first();
}

void Localization::setPlatformLanguageTag(const QString& tag) {
  m_platformTag = tag;
  refresh();
}

QString Localization::translate(const QString& key, const QVariantMap& params) const {
  return translateFor(m_language, key, params);
}

bool Localization::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
    m_platformTag = systemLanguageTag();
    refresh();
  }
  // The event is only observed, so it still reaches the application.
  return QObject::eventFilter(watched, event);
}

void Localization::refresh() {
  const Language language = resolveLocale(m_preference, m_platformTag);
  if (language == m_language)
    return;
  // Set before the signal, so that receivers already read the new language.
  m_language = language;
  Q_EMIT languageChanged();
}

} // namespace murmela
