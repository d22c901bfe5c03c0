#pragma once

#include "Language.h"

#include <QObject>
#include <QVariantMap>

namespace murmela {

class SettingsStore;

// The language of the client layer: the settings' preference resolved against the platform language.
// Code outside the screens translates with the language current at the time of the call.
class Localization : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString language READ languageCode NOTIFY languageChanged)
public:
  // Without settings the preference counts as "system".
  explicit Localization(SettingsStore* settings, QObject* parent = nullptr);

  Language currentLanguage() const { return m_language; }
  QString languageCode() const;
  QString localeTag() const;

  QString platformLanguageTag() const { return m_platformTag; }
  // The platform's language is read from the system locale at start and again whenever the platform
  // reports a change; the host (or a test) may also set it.
  void setPlatformLanguageTag(const QString& tag);

  QString translate(const QString& key, const QVariantMap& params = {}) const;

  static QString systemLanguageTag();

Q_SIGNALS:
  void languageChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();

  SettingsStore* m_settings = nullptr;
  QString m_platformTag;
  Language m_language = Language::Tr;
};

} // namespace murmela
