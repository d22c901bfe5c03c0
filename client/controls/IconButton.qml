import QtQuick
import QtQuick.Templates as T
// A button that shows only an icon; its `toolTip` is also what a screen reader says. Checkable buttons
// keep the hover fill while checked.
T.Button {
    id: button
    property string iconName: ""
    property string toolTip: ""
    property int iconSize: Theme.iconSize
    property color iconColor: Theme.mutedStrong
    property color activeColor: Theme.text

    implicitWidth: Math.max(implicitBackgroundWidth, iconSize + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, iconSize + topPadding + bottomPadding)
    padding: 6
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: toolTip !== "" ? toolTip : text
    // Space presses it already; Enter does too, as in the system's dialogs.
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    function activate() {
        if (checkable) {
            toggle()
            toggled()
        }
        clicked()
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            color: !button.enabled ? Theme.textDisabled : button.hovered || button.checked ? button.activeColor : button.iconColor
        }
    }
    background: Rectangle {
        implicitWidth: 30
        implicitHeight: 30
        radius: Theme.radiusSmall
        color: button.down ? Theme.pressed : button.enabled && (button.hovered || button.checked) ? Theme.hover : "transparent"
        FocusRing { control: button }
    }
    HintToolTip {
        visible: button.hovered && button.toolTip !== ""
        text: button.toolTip
    }
}
