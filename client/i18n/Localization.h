#pragma once

#include "Language.h"

#include <QObject>
#include <QVariantMap>

class QQmlEngine;

namespace murmela {

// The language of the client layer: the preference ("system", "en", "tr") resolved against the platform
// language. Code outside the screens translates with the language current at the time of the call.
class Localization : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString language READ languageCode NOTIFY languageChanged)
public:
  explicit Localization(QString preference = QStringLiteral("system"), QObject* parent = nullptr);

  // The one owner of the preference (the settings) passes each change on.
  void setPreference(const QString& preference);

  Language currentLanguage() const { return m_language; }
  QString languageCode() const;
  QString localeTag() const;

  QString platformLanguageTag() const { return m_platformTag; }
  // The platform's language is read from the system locale at start and again whenever the platform
  // reports a change; the host (or a test) may also set it.
  void setPlatformLanguageTag(const QString& tag);

  QString translate(const QString& key, const QVariantMap& params = {}) const;

  static QString systemLanguageTag();

  // The localization a QML engine was set up with; the I18n singleton of that engine follows it.
  static Localization* of(const QQmlEngine* engine);
  void attachTo(QQmlEngine* engine);

Q_SIGNALS:
  void languageChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();

  QString m_preference;
  QString m_platformTag;
  Language m_language = Language::Tr;
};

} // namespace murmela
