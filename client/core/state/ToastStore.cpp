/*
 * Keeps short messages as a Qt list model for QML. A new message is appended under a random id,
 * and a single-shot timer started with it later calls the same remove() that QML can call by hand.
 * The list changes inside the model's begin/end calls, and countChanged follows because the count
 * property reads rowCount().
 */
#include "ToastStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"

#include <QRandomGenerator>
#include <QTimer>

namespace murmela {

namespace {
QString randomBase36Id() {
  // Eight base-36 digits are plenty for a handful of toasts on screen.
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  QString id;
  id.reserve(8);
  for (int i = 0; i < 8; ++i)
    id.append(QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]));
  return id;
}
} // namespace

ToastStore::ToastStore(QObject* parent) : QAbstractListModel(parent) {}

ToastStore* ToastStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->toasts());
}

int ToastStore::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(m_toasts.size());
}

QVariant ToastStore::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_toasts.size())
    return {};
  const Toast& toast = m_toasts.at(index.row());
  switch (role) {
  case IdRole:
    return toast.id;
  case MessageRole:
  case Qt::DisplayRole:
    return toast.message;
  case TypeRole:
    return typeName(toast.type);
  default:
    return {};
  }
}

QHash<int, QByteArray> ToastStore::roleNames() const {
  return {{IdRole, "toastId"}, {MessageRole, "message"}, {TypeRole, "type"}};
}

QString ToastStore::add(const QString& message, Type type) {
  const QString id = randomBase36Id();
  const int row = int(m_toasts.size());
  // Views must hear of the row before the list grows: with two toasts present, row 2 is announced
  // and then filled.
  beginInsertRows({}, row, row);
  m_toasts.append({id, message, type});
  endInsertRows();
  Q_EMIT countChanged();
  // With the store as context, the timer cannot fire after the store is gone. If the toast was
  // already removed by hand, its id matches no row and remove() does nothing.
  QTimer::singleShot(lifetimeMs, this, [this, id] { remove(id); });
  return id;
}

void ToastStore::remove(const QString& id) {
  for (int row = 0; row < m_toasts.size(); ++row) {
    if (m_toasts.at(row).id != id)
      continue;
    beginRemoveRows({}, row, row);
    m_toasts.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
    return;
  }
}

QString ToastStore::typeName(Type type) {
  switch (type) {
  case Type::Success:
    return QStringLiteral("success");
  case Type::Error:
    return QStringLiteral("error");
  case Type::Info:
    break;
  }
  return QStringLiteral("info");
}

} // namespace murmela
