import QtQuick
import QtQuick.Layouts
import Murmela.Controls
// One notification: avatar, the kind with its icon and the time, the title, a preview and where it
// happened; a dot while unread. A click or Enter opens it.
Item {
    id: entry
    required property string notificationId
    required property string kindLabel
    required property string kindIcon
    required property string time
    required property string title
    required property string preview
    required property string contextLine
    required property string avatarName
    required property string avatarUrl
    required property bool isRead
    property bool selected: false
    signal activated()

    objectName: "notificationEntry-" + notificationId
    implicitHeight: content.implicitHeight + 24
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + preview

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius
        color: mouse.pressed ? Theme.pressed : mouse.containsMouse || entry.selected ? Theme.hover
             : entry.isRead ? "transparent" : Theme.highlightSurface
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.activated()
    }
    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 12
        Avatar {
            Layout.alignment: Qt.AlignTop
            name: entry.avatarName
            source: entry.avatarUrl
            size: 36
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Icon {
                    name: entry.kindIcon
                    size: Theme.iconSizeSmall
                    color: Theme.primary
                }
                Text {
                    objectName: "notificationKind"
                    text: entry.kindLabel
                    color: Theme.primary
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeKicker
                    font.bold: true
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1
                }
                Text {
                    Layout.fillWidth: true
                    text: entry.time
                    color: Theme.muted
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeKicker
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "notificationUnreadDot"
                    visible: !entry.isRead
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: Theme.primaryStrong
                }
            }
            Text {
                objectName: "notificationTitle"
                Layout.fillWidth: true
                text: entry.title
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSize
                font.bold: !entry.isRead
                elide: Text.ElideRight
            }
            Text {
                objectName: "notificationPreview"
                Layout.fillWidth: true
                text: entry.preview
                textFormat: Text.PlainText
                color: Theme.mutedStrong
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "notificationContext"
                Layout.fillWidth: true
                text: entry.contextLine
                textFormat: Text.PlainText
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeKicker
                elide: Text.ElideRight
            }
        }
    }
}
