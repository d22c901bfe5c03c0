import QtQuick
import Murmela.Core
import Murmela.Controls
// Stands in for the notification bell until that screen exists: the unread count.
Panel {
    id: bell
    objectName: "notificationBell"
    implicitWidth: 60
    implicitHeight: 60
    readonly property int unread: NotificationStore.unreadCount

    Icon {
        anchors.centerIn: parent
        name: "bell"
        size: 20
        color: Theme.mutedStrong
    }
    CountBadge {
        anchors { right: parent.right; top: parent.top; margins: 8 }
        count: bell.unread
        tone: "alert"
    }
}
