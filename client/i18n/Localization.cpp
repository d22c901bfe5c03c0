#include "Localization.h"

#include "Translate.h"
#include "core/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

namespace murmela {

Localization::Localization(SettingsStore* settings, QObject* parent) :
    QObject(parent), m_settings(settings), m_platformTag(systemLanguageTag()) {
  if (m_settings)
    connect(m_settings, &SettingsStore::localePreferenceChanged, this, &Localization::refresh);
  if (QCoreApplication::instance())
    QCoreApplication::instance()->installEventFilter(this);
  m_language =
      resolveLocale(m_settings ? m_settings->localePreference() : QStringLiteral("system"), m_platformTag);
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
  return QObject::eventFilter(watched, event);
}

void Localization::refresh() {
  const Language language =
      resolveLocale(m_settings ? m_settings->localePreference() : QStringLiteral("system"), m_platformTag);
  if (language == m_language)
    return;
  m_language = language;
  Q_EMIT languageChanged();
}

} // namespace murmela
