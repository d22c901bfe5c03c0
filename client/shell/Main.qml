import QtQuick
import Murmela

// Root of the client layer inside the main window.
Rectangle {
    id: root
    anchors.fill: parent
    color: Theme.background

    TitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
    }

    Item {
        id: content
        objectName: "clientContent"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }

        // Signed out: the sign-in screen; nothing until the stored sign-in has been read.
        Loader {
            anchors.fill: parent
            active: AuthStore.ready && !AuthStore.isAuthenticated
            sourceComponent: SignInScreen {}
        }

        Text {
            visible: AuthStore.isAuthenticated
            anchors.centerIn: parent
            text: "Murmela"
            color: Theme.textMuted
            font.pixelSize: 28
            font.family: Theme.fontFamily
        }
    }

    // Below the title bar, so the window can still be moved and closed while it asks.
    ExternalLinkDialog {
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
    }

    ToastStack {
        anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
    }
}
