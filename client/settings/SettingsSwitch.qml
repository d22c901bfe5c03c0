import QtQuick
import Murmela.Controls
// A switch with its title and, below it, a quieter subtitle.
Column {
    id: row
    property alias text: toggle.text
    property alias checked: toggle.checked
    property string subtitle: ""
    signal toggled(bool checked)
    spacing: 2

    ToggleSwitch {
        id: toggle
        width: row.width
        font.bold: true
        Accessible.description: row.subtitle
        onToggled: row.toggled(checked)
    }
    Text {
        x: 52
        width: row.width - x
        text: row.subtitle
        color: Theme.muted
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
        wrapMode: Text.Wrap
    }
}
