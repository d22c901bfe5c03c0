import QtQuick
import QtQuick.Layouts
import Murmela

// Stands in for the channel sidebar of the active server until that screen exists: the server's name
// and its channels, which open on a click.
Panel {
    id: panel
    objectName: "channelSidebar"
    property string serverId: ""
    readonly property var server: ServerStore.servers.count, ServerStore.serverById(serverId)

    ColumnLayout {
        anchors { fill: parent; margins: 14 }
        spacing: 10
        Text {
            Layout.fillWidth: true
            text: panel.server && panel.server.name ? panel.server.name : ""
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSize + 3
            font.bold: true
            elide: Text.ElideRight
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.ghostLineSoft }
        SectionLabel {
            Layout.fillWidth: true
            text: I18n.t("channelSidebar.toolbar.channels")
        }
        ListView {
            objectName: "channelList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: ServerStore.channelsModel(panel.serverId)
            delegate: Rectangle {
                id: row
                required property string id
                required property string name
                required property string type
                readonly property bool active: ServerStore.activeChannelId === id
                readonly property int unread: ReadStateStore.counts[id] !== undefined ? ReadStateStore.counts[id] : 0
                objectName: "channelRow-" + name
                width: ListView.view.width
                height: 34
                radius: Theme.radiusSmall
                color: active ? Theme.selection : mouse.containsMouse ? Theme.hover : "transparent"
                RowLayout {
                    anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                    spacing: 8
                    ChannelGlyph {
                        channelType: row.type
                        color: row.active ? Theme.primary : Theme.muted
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.name
                        color: row.active || row.unread > 0 ? Theme.text : Theme.muted
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        font.bold: row.unread > 0
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        visible: row.unread > 0
                        implicitWidth: Math.max(20, unreadText.implicitWidth + 10)
                        implicitHeight: 18
                        radius: 9
                        color: Theme.primaryStrong
                        Text {
                            id: unreadText
                            anchors.centerIn: parent
                            text: row.unread
                            color: Theme.onAccent
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeKicker
                            font.bold: true
                        }
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: Navigation.selectChannel(row.id)
                }
            }
        }
    }
}
