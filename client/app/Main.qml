import QtQuick
import Murmela.Core
import Murmela.Controls
import Murmela.Desktop
import Murmela.Shell
import Murmela.Login
// Root of the client layer inside the main window: the title bar, the stage (sign-in screen or
// workspace), and the window-wide pieces above it.
Rectangle {
    id: root
    anchors.fill: parent
    color: Theme.surface

    InputGuards {
        objectName: "inputGuards"
        window: root.Window.window
        quickSwitcher: Shell.quickSwitcher
        quickSwitcherEnabled: AuthStore.isAuthenticated
        onEditMenuRequested: (target, x, y) => editMenu.openFor(target, x, y)
    }

    TitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
    }

    Item {
        id: content
        objectName: "clientContent"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }

        // Nothing until the stored sign-in has been read.
        Loader {
            anchors.fill: parent
            active: Shell.stage === "signIn"
            sourceComponent: SignInScreen {}
        }
        Loader {
            objectName: "workspaceLoader"
            anchors.fill: parent
            active: Shell.stage === "workspace"
            sourceComponent: WorkspacePage {}
        }

        ConnectionBanner {
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            z: 2
        }
    }

    QuickSwitcher {
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        z: 10
    }

    // Below the title bar, so the window can still be moved and closed while it asks.
    ExternalLinkDialog {
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
    }

    ToastStack {
        anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
        z: 20
    }

    TextEditMenu {
        id: editMenu
    }
}
