#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>
#include <QVector>

namespace murmela {

// Transient messages for the user; each one leaves by itself after four seconds.
class ToastStore : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
  enum class Type { Success, Error, Info };
  Q_ENUM(Type)

  struct Toast {
    QString id;
    QString message;
    Type type = Type::Info;
  };

  static constexpr int lifetimeMs = 4000;

  enum Role { IdRole = Qt::UserRole + 1, MessageRole, TypeRole };

  // No default constructor: QML would build its own instance instead of calling create().
  explicit ToastStore(QObject* parent);
  static ToastStore* create(QQmlEngine* qml, QJSEngine* js);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const QVector<Toast>& toasts() const { return m_toasts; }

  QString add(const QString& message, Type type = Type::Info);
  Q_INVOKABLE void remove(const QString& id);
  Q_INVOKABLE QString success(const QString& message) { return add(message, Type::Success); }
  Q_INVOKABLE QString error(const QString& message) { return add(message, Type::Error); }
  Q_INVOKABLE QString info(const QString& message) { return add(message, Type::Info); }

  static QString typeName(Type type);

Q_SIGNALS:
  void countChanged();

private:
  QVector<Toast> m_toasts;
};

} // namespace murmela
