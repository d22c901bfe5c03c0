/*
 * Finds objects in the client window by object name and judges from them and the stores whether
 * the workspace can be used. Two trees are searched: findInWindow follows QObject children and so
 * also reaches non-visual objects, while findItemInWindow follows the visual tree.
 */
#include "ClientQueries.h"

#include "core/ClientContext.h"
#include "core/state/HubStatusStore.h"
#include "core/state/ServerStore.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace murmela::diagnostics {

namespace {
// Depth first, testing an item before its children, so the first match in child order wins.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (item->objectName() == name)
    return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = findItem(child, name))
      return found;
  }
  return nullptr;
}
} // namespace

QObject* findInWindow(QQuickWindow& window, const QString& name) {
  for (QQuickItem* item : window.contentItem()->childItems()) {
    if (item->objectName() == name)
      return item;
    if (QObject* found = item->findChild<QObject*>(name))
      return found;
  }
  return nullptr;
}

QQuickItem* findItemInWindow(QQuickWindow& window, const QString& name) {
  return findItem(window.contentItem(), name);
}

QObject* signInViewModel(QQuickWindow& window) {
  for (QQuickItem* item : window.contentItem()->childItems()) {
    if (QObject* found = item->findChild<QObject*>(QStringLiteral("signInViewModel")))
      return found;
  }
  return nullptr;
}

bool workspaceInteractive(QQuickWindow& window, ClientContext* context) {
  QObject* session = findInWindow(window, QStringLiteral("workspaceSession"));
  // A null session ends the test before its property is read. The context must not be null.
  return session && !session->property("loading").toBool() &&
         context->hubStatus()->status() == QLatin1String("connected") &&
         !context->servers()->activeTextChannelId().isEmpty();
}

} // namespace murmela::diagnostics
