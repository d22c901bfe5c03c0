#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace murmela {

class LocalStorage;

// The presence the user chose, kept in local storage under "presencePreference".
class PresencePreferenceStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString preference READ preference NOTIFY preferenceChanged)
public:
  static inline const QString storageKey = QStringLiteral("presencePreference");

  explicit PresencePreferenceStore(LocalStorage* storage, QObject* parent = nullptr);
  static PresencePreferenceStore* create(QQmlEngine* qml, QJSEngine* js);

  QString preference() const { return m_preference; }
  // Unknown values are stored as "offline".
  void setPreference(const QString& preference);
  // Removes the key; the preference is "online" again.
  void reset();

  // Presence helpers for the screens.
  Q_INVOKABLE static QString normalize(const QString& status);
  Q_INVOKABLE static QString labelKey(const QString& status);
  Q_INVOKABLE static QColor color(const QString& status);

Q_SIGNALS:
  void preferenceChanged();

private:
  void apply(const QString& preference);

  LocalStorage* m_storage;
  QString m_preference = QStringLiteral("online");
};

} // namespace murmela
