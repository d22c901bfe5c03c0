/*
 * Builds the client states that show the home space: a group picker, a group rename dialog, an
 * open group chat and an empty home. None has a prepare step; the ready test itself drives the
 * client. Each poll first waits for the workspace, then takes at most one navigation or dialog
 * step and answers false, so that a later poll judges the result. Steps that must not repeat are
 * remembered per client context.
 */
#include "ClientQueries.h"
#include "ScreenshotStates.h"
#include "core/ClientContext.h"
#include "core/state/ConversationStore.h"
#include "core/state/WorkspaceStore.h"
#include "shell/Navigation.h"
#include "shell/SocialActions.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace murmela::diagnostics {

namespace {

// The demo's group chat open in the home space with its newest page shown; false while on its way.
bool showWeekendPlans(ClientContext* context, QQuickWindow& window) {
  QString group;
  // The id is looked up on every poll, since the summaries may not have arrived yet; until then
  // the group stays empty and the caller keeps waiting.
  for (const ConversationSummary& summary : context->conversations()->summaries())
    if (summary.name == QStringLiteral("Weekend Plans"))
      group = summary.id;
  if (group.isEmpty())
    return false;
  // Navigates only while the wanted chat is not selected, so once it is, polls merely watch it
  // load.
  if (!context->workspace()->isHome() || context->workspace()->selectedConversationId() != group) {
    context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    context->workspace()->setSelectedConversationId(group);
    return false;
  }
  // The page may still be null here. A loaded page that is loading again also counts as
  // unfinished.
  const ConversationMessages* page = context->conversations()->pageOf(group);
  return findItemInWindow(window, QStringLiteral("conversationArea")) && page && page->loaded() &&
         !page->loading();
}

} // namespace

ClientState groupPickerState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  // Opened once per client layer: a reload builds a new workspace page.
  auto openedIn = std::make_shared<QPointer<ClientContext>>();
  return {{}, [&window, workspace, openedIn](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            // QPointer turns null when its context is destroyed, so a new context at the same
            // address is not mistaken for the one already handled.
            if (openedIn->data() != context) {
              Navigation::of(context)->selectHome();
              SocialActions::of(context)->openNewGroupDialog();
              *openedIn = context;
              return false;
            }
            QObject* picker = findInWindow(window, QStringLiteral("groupPickerViewModel"));
            if (!picker)
              return false;
            // Repeats on each poll until someone is selected. If the contacts are still empty or
            // lack "bruno", the loop selects nobody and the next poll tries again.
            if (picker->property("selectedCount").toInt() == 0) {
              for (const QVariant& contact : picker->property("contacts").toList()) {
                const QVariantMap person = contact.toMap();
                if (person.value(QStringLiteral("username")).toString() == QLatin1String("bruno"))
                  QMetaObject::invokeMethod(picker, "setSelected",
                                            Q_ARG(QString, person.value(QStringLiteral("userId")).toString()),
                                            Q_ARG(bool, true));
              }
              return false;
            }
            // Selecting is not enough for a picture: the list and the person's row must exist as
            // items in the window.
            return findItemInWindow(window, QStringLiteral("conversationList")) != nullptr &&
                   findItemInWindow(window, QStringLiteral("groupPickerPerson-bruno")) != nullptr;
          }};
}

ClientState groupRenameState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  // Opened once per client layer: a reload builds a new workspace page.
  auto openedIn = std::make_shared<QPointer<ClientContext>>();
  return {{}, [&window, workspace, openedIn](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            if (!showWeekendPlans(context, window))
              return false;
            // Not null here, because showWeekendPlans has just found the same item during this
            // poll.
            QQuickItem* view = findItemInWindow(window, QStringLiteral("conversationArea"));
            if (openedIn->data() != context) {
              QMetaObject::invokeMethod(view, "openRenameDialog");
              *openedIn = context;
              return false;
            }
            QQuickItem* field = findItemInWindow(window, QStringLiteral("groupRenameField"));
            // The field may exist while its dialog is still closed, so it must be visible too;
            // isVisible() also takes hidden parents into account.
            return field && field->isVisible();
          }};
}

ClientState homeState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  return {{}, [&window, workspace](ClientContext* context) {
            // The order matters: showWeekendPlans navigates, so it must not run before the
            // workspace is ready.
            if (!workspace.ready(context) || !showWeekendPlans(context, window))
              return false;
            // The invite card has its server's details.
            QQuickItem* card = findItemInWindow(window, QStringLiteral("inviteServerName"));
            return card && !card->property("text").toString().isEmpty();
          }};
}

ClientState homeEmptyState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  return {{}, [&window, workspace](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            // Runs only while another space is showing. Once home is active, later polls skip it
            // and just wait for the three areas below.
            if (!context->workspace()->isHome()) {
              Navigation::of(context)->selectHome();
              context->workspace()->selectConversation(QString());
              return false;
            }
            return findItemInWindow(window, QStringLiteral("conversationList")) &&
                   findItemInWindow(window, QStringLiteral("conversationArea")) &&
                   findItemInWindow(window, QStringLiteral("contactPanel"));
          }};
}

} // namespace murmela::diagnostics
