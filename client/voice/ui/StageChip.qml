import QtQuick
import Murmela.Controls
// A small rounded label in the room view's header and sections; `lit` gives it the accent.
Rectangle {
    id: chip
    property string text: ""
    property bool lit: false
    implicitWidth: label.implicitWidth + 16
    implicitHeight: 24
    radius: height / 2
    color: lit ? Theme.highlightSurface : Theme.surfaceHigh
    border.color: lit ? Theme.primary : Theme.ghostLine
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        color: chip.lit ? Theme.primary : Theme.mutedStrong
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
        font.bold: true
    }
}
