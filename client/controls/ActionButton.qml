import QtQuick
import QtQuick.Controls.Basic
// A dialog button: plain, primary (the accent) or dangerous.
Button {
    id: button
    property bool primary: false
    property bool danger: false
    implicitHeight: 34
    contentItem: Text {
        text: button.text
        color: !button.enabled ? Theme.muted : button.primary || button.danger ? Theme.onPrimary : Theme.mutedStrong
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
        font.bold: button.primary || button.danger
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 104
        implicitHeight: 34
        radius: Theme.radiusSmall
        color: !button.enabled ? Theme.surfaceHighest
             : button.danger ? (button.hovered ? Qt.lighter(Theme.danger, 1.06) : Theme.danger)
             : button.primary ? (button.hovered ? Qt.lighter(Theme.primary, 1.08) : Theme.primary)
             : button.hovered ? Theme.surfaceBright : Theme.surfaceHigh
    }
}
