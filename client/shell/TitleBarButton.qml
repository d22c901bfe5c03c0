import QtQuick
import QtQuick.Controls.Basic
import Murmela.Controls

AbstractButton {
    id: button
    property color hoverColor: Theme.hover
    implicitWidth: 46
    implicitHeight: Theme.titleBarHeight
    focusPolicy: Qt.NoFocus
    Accessible.name: text

    background: Rectangle {
        color: button.hovered ? button.hoverColor : "transparent"
    }
    contentItem: Text {
        text: button.text
        color: Theme.text
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
