/*
 * Declares the object through which QML reaches translation and formatting. A binding reads a
 * function property, which ties it to languageChanged, and then calls the function, which ends in
 * one of the invokable methods. The functions themselves stay the same across a language change;
 * the signal alone makes bindings run again.
 */
#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

namespace murmela {

class Localization;

// The dictionary and the formatting helpers for QML. Each helper is a function-valued property that
// notifies on a language change, so a binding such as `text: I18n.t("common.save")` is evaluated again
// when the language changes, without a reload.
class I18n : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString language READ language NOTIFY languageChanged)
  Q_PROPERTY(QString localeTag READ localeTag NOTIFY languageChanged)
  Q_PROPERTY(QJSValue t READ t NOTIFY languageChanged)
  Q_PROPERTY(QJSValue formatDate READ formatDate NOTIFY languageChanged)
  Q_PROPERTY(QJSValue formatTime READ formatTime NOTIFY languageChanged)
  Q_PROPERTY(QJSValue formatDateTime READ formatDateTime NOTIFY languageChanged)
  Q_PROPERTY(QJSValue formatNumber READ formatNumber NOTIFY languageChanged)
  Q_PROPERTY(QJSValue formatRelativeTime READ formatRelativeTime NOTIFY languageChanged)
  Q_PROPERTY(QJSValue compareText READ compareText NOTIFY languageChanged)
  Q_PROPERTY(QJSValue lowerCaseText READ lowerCaseText NOTIFY languageChanged)
public:
  // The localization is observed, not owned. The functions are created in the given engine and can
  // be used only there.
  I18n(Localization* localization, QJSEngine* js);
  // The factory the QML engine calls for the singleton, since the constructor needs arguments.
  static I18n* create(QQmlEngine* qml, QJSEngine* js);

  QString language() const;
  QString localeTag() const;
  QJSValue t() const { return m_functions.value(QStringLiteral("t")); }
  QJSValue formatDate() const { return m_functions.value(QStringLiteral("formatDate")); }
  QJSValue formatTime() const { return m_functions.value(QStringLiteral("formatTime")); }
  QJSValue formatDateTime() const { return m_functions.value(QStringLiteral("formatDateTime")); }
  QJSValue formatNumber() const { return m_functions.value(QStringLiteral("formatNumber")); }
  QJSValue formatRelativeTime() const { return m_functions.value(QStringLiteral("formatRelativeTime")); }
  QJSValue compareText() const { return m_functions.value(QStringLiteral("compareText")); }
  QJSValue lowerCaseText() const { return m_functions.value(QStringLiteral("lowerCaseText")); }

  // The plain calls behind the function properties; QML uses the properties above.
  Q_INVOKABLE QString translateNow(const QString& key, const QVariantMap& params) const;
  // Options have to be a map here; the JavaScript wrappers replace undefined and null with an
  // empty one.
  Q_INVOKABLE QString formatDateNow(const QVariant& value, const QVariantMap& options) const;
  Q_INVOKABLE QString formatTimeNow(const QVariant& value, const QVariantMap& options) const;
  Q_INVOKABLE QString formatDateTimeNow(const QVariant& value, const QVariantMap& options) const;
  Q_INVOKABLE QString formatNumberNow(double number, const QVariantMap& options) const;
  Q_INVOKABLE QString formatRelativeTimeNow(const QVariant& value) const;
  Q_INVOKABLE int compareTextNow(const QString& a, const QString& b, const QVariantMap& options) const;
  Q_INVOKABLE QString lowerCaseTextNow(const QString& text) const;

Q_SIGNALS:
  // Passed on from the localization, which emits it only when the resolved language differs.
  void languageChanged();

private:
  // Turns null by itself when the localization is destroyed, which the methods check for.
  QPointer<Localization> m_localization;
  // Filled once in the constructor, keyed by property name.
  QHash<QString, QJSValue> m_functions;
};

} // namespace murmela
