#include "ClientQueries.h"
#include "ScreenshotStates.h"
#include "core/ClientContext.h"
#include "core/state/ConversationStore.h"
#include "core/state/WorkspaceStore.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace murmela::diagnostics {

ClientState groupRenameState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  // Opened once per client layer: a reload builds a new workspace page.
  auto openedIn = std::make_shared<QPointer<ClientContext>>();
  return {{}, [&window, workspace, openedIn](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            QString group;
            for (const ConversationSummary& summary : context->conversations()->summaries())
              if (summary.name == QStringLiteral("Weekend Plans"))
                group = summary.id;
            if (group.isEmpty())
              return false;
            if (!context->workspace()->isHome() || context->workspace()->selectedConversationId() != group) {
              context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
              context->workspace()->setSelectedConversationId(group);
              return false;
            }
            const ConversationMessages* page = context->conversations()->pageOf(group);
            QQuickItem* view = findItemInWindow(window, QStringLiteral("conversationArea"));
            if (!view || !page || !page->loaded() || page->loading())
              return false;
            if (openedIn->data() != context) {
              QMetaObject::invokeMethod(view, "openRenameDialog");
              *openedIn = context;
              return false;
            }
            QQuickItem* field = findItemInWindow(window, QStringLiteral("groupRenameField"));
            return field && field->isVisible();
          }};
}

} // namespace murmela::diagnostics
