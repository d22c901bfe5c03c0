import QtQuick
import QtQuick.Layouts
import Murmela.Controls
// A titled group of settings on a quiet surface; its content follows the title and subtitle.
Rectangle {
    id: section
    property string title: ""
    property string subtitle: ""
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surfaceLow
    border.color: Theme.ghostLineSoft
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: section.title
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize + 1
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: section.subtitle
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
            lineHeight: 1.2
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
