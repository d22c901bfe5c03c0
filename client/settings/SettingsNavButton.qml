import QtQuick
import QtQuick.Templates as T
import Murmela.Controls
// One tab of the settings' side column; the shown tab keeps the selection fill.
T.Button {
    id: button
    property bool current: false

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 8
    horizontalPadding: 12
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSize
    font.bold: current
    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.selected: current
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.current ? Theme.primary : button.hovered ? Theme.text : Theme.mutedStrong
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: Theme.controlHeight
        radius: Theme.radiusSmall
        color: button.current ? Theme.selection : button.down ? Theme.pressed : button.hovered ? Theme.hover : "transparent"
        FocusRing { control: button }
    }
}
