#include "ClientQueries.h"
#include "ScreenshotStates.h"
#include "core/ClientContext.h"
#include "shell/Navigation.h"
#include "shell/SocialActions.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace murmela::diagnostics {

ClientState groupPickerState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  // Opened once per client layer: a reload builds a new workspace page.
  auto openedIn = std::make_shared<QPointer<ClientContext>>();
  return {{}, [&window, workspace, openedIn](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            if (openedIn->data() != context) {
              Navigation::of(context)->selectHome();
              SocialActions::of(context)->openNewGroupDialog();
              *openedIn = context;
              return false;
            }
            QObject* picker = findInWindow(window, QStringLiteral("groupPickerViewModel"));
            if (!picker)
              return false;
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
            return findItemInWindow(window, QStringLiteral("conversationList")) != nullptr &&
                   findItemInWindow(window, QStringLiteral("groupPickerPerson-bruno")) != nullptr;
          }};
}

} // namespace murmela::diagnostics
