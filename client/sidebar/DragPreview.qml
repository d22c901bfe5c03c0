import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// The card that follows the pointer while a row is dragged: what moves, and its name.
Rectangle {
    id: preview
    // The dragged row's kind, type and name; null when nothing is dragged.
    property var dragged: null
    objectName: "dragPreview"
    visible: dragged !== null
    width: previewRow.implicitWidth + 20
    height: 34
    radius: Theme.radius
    color: Theme.surfaceHighest
    border.color: Theme.primaryStrong
    RowLayout {
        id: previewRow
        anchors.centerIn: parent
        spacing: 8
        Icon {
            name: !preview.dragged ? "" : preview.dragged.kind === "category" ? "folder"
                  : preview.dragged.type === "voice" ? "volume-2" : "hash"
            color: Theme.primary
            size: Theme.iconSizeSmall + 2
        }
        Text {
            text: !preview.dragged ? ""
                  : preview.dragged.kind === "category" ? I18n.t("channelSidebar.preview.moveCategory")
                  : preview.dragged.type === "voice" ? I18n.t("channelSidebar.preview.moveVoiceChannel")
                  : I18n.t("channelSidebar.preview.moveTextChannel")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
        }
        Text {
            text: preview.dragged ? preview.dragged.name : ""
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            font.bold: true
        }
    }
}
