/*
 * Builds two readiness checks on top of the signed-in workspace: one waits for a filled member
 * list, the other opens the notification centre and waits until it reports itself open. Both are
 * written to be asked repeatedly and answer false while something is still on its way. They hold
 * the window by reference, so it has to outlive the returned states.
 */
#include "ClientQueries.h"
#include "ScreenshotStates.h"
#include "core/ClientContext.h"
#include "core/state/ServerStore.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace murmela::diagnostics {

ClientState membersState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  return {{}, [&window, workspace](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            QObject* list = findInWindow(window, QStringLiteral("memberListViewModel"));
            // A positive total is not enough: the first group's item must exist too, so that the
            // check covers the view as well as the model behind it.
            return list && list->property("total").toInt() > 0 && !list->property("loading").toBool() &&
                   findItemInWindow(window, QStringLiteral("memberGroup-0")) != nullptr;
          }};
}

ClientState notificationsState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  // Opened once per client layer: a reload builds a new workspace page.
  auto openedIn = std::make_shared<QPointer<ClientContext>>();
  return {{}, [&window, workspace, openedIn](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            QQuickItem* launcher = findItemInWindow(window, QStringLiteral("notificationLauncher"));
            if (!launcher)
              return false;
            QObject* center = launcher->property("center").value<QObject*>();
            if (!center)
              return false;
            // QPointer turns null when its layer is destroyed, so a new layer counts as new even
            // if it is allocated at the old address.
            if (openedIn->data() != context) {
              QMetaObject::invokeMethod(center, "open");
              *openedIn = context;
              return false;
            }
            return center->property("opened").toBool();
          }};
}

} // namespace murmela::diagnostics
