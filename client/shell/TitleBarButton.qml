import QtQuick
import QtQuick.Templates as T
import Murmela.Controls

// A window button of the title bar: an icon the full height of the bar; `toolTip` names it for screen
// readers. Window buttons take no keyboard focus, as the system's own do not.
T.AbstractButton {
    id: button
    property string iconName: ""
    property string toolTip: ""
    property color hoverColor: Theme.hover
    property color hoverIconColor: Theme.text
    implicitWidth: 46
    implicitHeight: Theme.titleBarHeight
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    background: Rectangle {
        color: button.down ? Theme.pressed : button.hovered ? button.hoverColor : "transparent"
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.iconName
            size: Theme.iconSizeSmall + 2
            color: button.hovered ? button.hoverIconColor : Theme.mutedStrong
        }
    }
    HintToolTip {
        visible: button.hovered && button.toolTip !== ""
        below: true
        text: button.toolTip
    }
}
