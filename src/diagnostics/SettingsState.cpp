/*
 * Opens the user settings on one tab over the signed-in workspace and waits until that tab shows
 * its content. The preparation puts the client into the mode the audio tab needs; the check then
 * waits for the workspace, opens the dialog once per client layer and, from the next pass on,
 * looks for a sign that fits the tab.
 */
#include "ClientQueries.h"
#include "ScreenshotStates.h"
#include "core/ClientContext.h"
#include "core/settings/SettingsStore.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace murmela::diagnostics {

ClientState settingsDialogState(const ScreenshotSettings& settings, QQuickWindow& window,
                                const QString& tab) {
  const ClientState workspace = workspaceState(settings, window);
  // Opened once per client layer: a reload builds a new workspace page.
  auto openedIn = std::make_shared<QPointer<ClientContext>>();
  return {[tab](ClientContext* context) {
            // The shortcut part of the tab shows only in push-to-talk mode.
            if (tab == QLatin1String("audio"))
              context->settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
          },
          [&window, workspace, openedIn, tab](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            QQuickItem* page = findItemInWindow(window, QStringLiteral("workspacePage"));
            if (!page)
              return false;
            if (openedIn->data() != context) {
              // The tab travels as a QVariant because a QML function with untyped parameters takes
              // its arguments as such.
              QMetaObject::invokeMethod(page, "openUserSettings", Q_ARG(QVariant, tab));
              *openedIn = context;
              return false;
            }
            // The session list comes from a view model, so the loaded flag decides here rather
            // than the presence of an item.
            if (tab == QLatin1String("security")) {
              QObject* sessions = findInWindow(window, QStringLiteral("sessionsViewModel"));
              return sessions && sessions->property("loaded").toBool();
            }
            if (tab == QLatin1String("server")) {
              QQuickItem* toggle = findItemInWindow(window, QStringLiteral("mentionsSwitch"));
              // Existing is not enough for this switch; it must also be visible.
              return toggle && toggle->isVisible();
            }
            // Tab names other than the two above end here and wait for the audio tab.
            return findItemInWindow(window, QStringLiteral("audioSettingsTab")) != nullptr;
          }};
}

} // namespace murmela::diagnostics
