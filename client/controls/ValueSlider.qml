import QtQuick
import QtQuick.Templates as T
// A horizontal slider; the arrow keys step it.
T.Slider {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitHandleHeight + topPadding + bottomPadding)
    padding: 6
    hoverEnabled: true
    Accessible.role: Accessible.Slider

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 8
        color: !control.enabled ? Theme.textDisabled : control.pressed ? Theme.primaryPressed : control.hovered ? Theme.primaryHover : Theme.primary
        FocusRing { control: control; controlRadius: parent.radius }
    }
    background: Item {
        implicitWidth: 160
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        height: implicitHeight
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: Theme.surfaceBright
            Rectangle {
                width: control.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: control.enabled ? Theme.primary : Theme.textDisabled
            }
        }
    }
}
