import QtQuick
import Murmela.I18n
import Murmela.Controls
// The bot commands matching the word after "/".
Rectangle {
    id: popover
    objectName: "slashSuggestions"
    property var editor
    visible: editor && editor.commandSuggestions.length > 0
    implicitHeight: visible ? column.implicitHeight + 12 : 0
    radius: Theme.radius
    color: Theme.surfaceRaised
    border.color: Theme.border
    Accessible.role: Accessible.List
    Accessible.name: I18n.t("chat.slashSuggestions.aria")

    Column {
        id: column
        x: 6; y: 6
        width: parent.width - 12
        Text {
            text: I18n.t("chat.slashSuggestions.title")
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeKicker
            font.bold: true
            leftPadding: 6; bottomPadding: 2
        }
        Repeater {
            model: popover.editor ? popover.editor.commandSuggestions : []
            Rectangle {
                id: entry
                required property var modelData
                required property int index
                objectName: "command." + modelData.name
                width: column.width
                height: 44
                radius: Theme.radiusSmall
                color: popover.editor.activeCommandIndex === index ? Theme.selection
                     : mouse.containsMouse ? Theme.hover : "transparent"
                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Avatar {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 26
                        source: entry.modelData.botAvatarUrl
                        name: entry.modelData.badge
                    }
                    Column {
                        Row {
                            spacing: 8
                            Text { text: "/" + entry.modelData.name; color: Theme.text; font.bold: true; textFormat: Text.PlainText }
                            Text { text: entry.modelData.botDisplayName; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
                            Text { text: entry.modelData.syntax; color: Theme.primary; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
                        }
                        Text { text: entry.modelData.description; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onPressed: popover.editor.applyCommandSuggestion(entry.index)
                }
            }
        }
    }
}
