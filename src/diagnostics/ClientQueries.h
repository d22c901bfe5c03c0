#pragma once

#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace murmela {
class ClientContext;
}

namespace murmela::diagnostics {

// The first object of that name among the window's items and their children, else null.
QObject* findInWindow(QQuickWindow& window, const QString& name);
// The first item of that name anywhere in the window's item tree (loaded views are reached only so).
QQuickItem* findItemInWindow(QQuickWindow& window, const QString& name);
// The sign-in form's view model once the signed-out screen is up, else null.
QObject* signInViewModel(QQuickWindow& window);
// The workspace is interactive once its start has ended with the hub connected and a channel on stage.
bool workspaceInteractive(QQuickWindow& window, ClientContext* context);

} // namespace murmela::diagnostics
