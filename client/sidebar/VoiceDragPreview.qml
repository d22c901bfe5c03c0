import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// The card that follows the pointer while a person is dragged to another voice channel.
Rectangle {
    id: preview
    property string label: ""
    objectName: "voiceDragPreview"
    width: previewRow.implicitWidth + 20
    height: 34
    radius: Theme.radius
    color: Theme.surfaceHighest
    border.color: Theme.primaryStrong
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    RowLayout {
        id: previewRow
        anchors.centerIn: parent
        spacing: 8
        Avatar {
            size: 20
            name: preview.label
        }
        Text {
            text: preview.label
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            font.bold: true
        }
        Text {
            text: I18n.t("channelSidebar.preview.voiceDrop")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
        }
    }
}
