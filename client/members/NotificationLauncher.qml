import QtQuick
import Murmela.Core
import Murmela.Controls
// The bell in the bottom rail: marked while anything is unread, with the unread count; it opens and
// closes the notification centre.
Panel {
    id: launcher
    objectName: "notificationLauncher"
    implicitWidth: 60
    implicitHeight: 60
    readonly property int unread: NotificationStore.unreadCount
    readonly property alias center: center

    IconButton {
        id: bell
        objectName: "notificationBell"
        anchors.centerIn: parent
        iconName: launcher.unread > 0 ? "bell-dot" : "bell"
        iconSize: 20
        iconColor: launcher.unread > 0 ? Theme.text : Theme.mutedStrong
        toolTip: "Bildirimleri aç"
        onClicked: center.opened ? center.close() : center.open()
    }
    CountBadge {
        objectName: "notificationCount"
        anchors { right: parent.right; top: parent.top; margins: 8 }
        count: launcher.unread
        tone: "alert"
    }

    NotificationCenter { id: center }
}
