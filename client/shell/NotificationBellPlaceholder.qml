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

    Canvas {
        id: glyph
        anchors.centerIn: parent
        width: 20
        height: 20
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = Theme.mutedStrong
            ctx.lineWidth = 1.6
            ctx.beginPath()
            ctx.moveTo(4, 15)
            ctx.lineTo(16, 15)
            ctx.lineTo(15, 13)
            ctx.lineTo(15, 9)
            ctx.arc(10, 9, 5, 0, Math.PI, true)
            ctx.lineTo(5, 13)
            ctx.closePath()
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(10, 17, 2, 0, Math.PI)
            ctx.stroke()
        }
    }
    Rectangle {
        visible: bell.unread > 0
        anchors { right: parent.right; top: parent.top; margins: 8 }
        implicitWidth: Math.max(18, count.implicitWidth + 8)
        implicitHeight: 18
        radius: 9
        color: Theme.danger
        Text {
            id: count
            anchors.centerIn: parent
            text: bell.unread > 99 ? "99+" : bell.unread
            color: Theme.surface
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
            font.bold: true
        }
    }
}
