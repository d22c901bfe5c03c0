import QtQuick
import Murmela.Controls
// The mention suggestions of a draft editor: users, then roles, each section with its title.
Rectangle {
    id: popover
    objectName: "mentionSuggestions"
    property var editor
    visible: editor && editor.suggestions.length > 0
    implicitHeight: visible ? column.implicitHeight + 12 : 0
    radius: Theme.radius
    color: Theme.surfaceRaised
    border.color: Theme.border
    Accessible.role: Accessible.List
    Accessible.name: "Etiketleme önerileri"

    Column {
        id: column
        x: 6; y: 6
        width: parent.width - 12
        Repeater {
            model: popover.editor ? popover.editor.suggestions : []
            Column {
                id: entry
                required property var modelData
                width: column.width
                Text {
                    visible: entry.modelData.sectionTitle !== ""
                    text: entry.modelData.sectionTitle
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeKicker
                    font.bold: true
                    topPadding: 4; bottomPadding: 2; leftPadding: 6
                }
                Rectangle {
                    objectName: "suggestion." + entry.modelData.label
                    width: parent.width
                    height: 34
                    radius: Theme.radiusSmall
                    readonly property bool active: popover.editor.activeIndex === entry.modelData.index
                    color: active ? Theme.selection : mouse.containsMouse ? Theme.hover : "transparent"
                    Row {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Item {
                            width: 22; height: 22
                            anchors.verticalCenter: parent.verticalCenter
                            Avatar {
                                visible: entry.modelData.type === "user"
                                size: 22
                                source: entry.modelData.avatarUrl
                                name: entry.modelData.label
                            }
                            Rectangle {
                                visible: entry.modelData.type === "user"
                                width: 8; height: 8; radius: 4
                                anchors { right: parent.right; bottom: parent.bottom }
                                color: entry.modelData.status === "online" ? Theme.statusOnline
                                     : entry.modelData.status === "idle" ? Theme.statusIdle
                                     : entry.modelData.status === "dnd" ? Theme.statusDnd : Theme.statusOffline
                            }
                            Rectangle {
                                visible: entry.modelData.type === "role"
                                anchors.centerIn: parent
                                width: 12; height: 12; radius: 6
                                color: entry.modelData.color !== "" ? entry.modelData.color : Theme.roleDefault
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.label
                            color: entry.modelData.color !== "" ? entry.modelData.color : Theme.text
                            textFormat: Text.PlainText
                            font.bold: true
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.secondaryLabel
                            color: Theme.textMuted
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                    MouseArea {
                        id: mouse
                        anchors.fill: parent
                        hoverEnabled: true
                        // A press applies it; the field keeps the focus.
                        onPressed: popover.editor.applySuggestion(entry.modelData.index)
                    }
                }
            }
        }
    }
}
