import QtQuick
import QtQuick.Controls.Basic
// A one-line text field in the dialogs' style.
TextField {
    id: field
    placeholderTextColor: Theme.muted
    color: Theme.text
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSize
    selectByMouse: true
    background: Rectangle {
        implicitHeight: 38
        radius: Theme.radiusSmall
        color: Theme.surfaceLow
        border.color: field.activeFocus ? Theme.primaryStrong : Theme.ghostLine
    }
}
