import QtQuick
import QtQuick.Templates as T
// An on/off switch with its label on the right; Space toggles it.
T.Switch {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding, implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 10
    hoverEnabled: true
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSize
    Accessible.role: Accessible.CheckBox
    Accessible.name: text

    indicator: Rectangle {
        implicitWidth: 38
        implicitHeight: 22
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: !control.enabled ? Theme.fillDisabled : control.checked ? Theme.primary : Theme.surfaceHigh
        border.color: control.checked && control.enabled ? "transparent" : Theme.controlLine
        Rectangle {
            x: control.checked ? parent.width - width - 4 : 4
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: !control.enabled ? Theme.textDisabled : control.checked ? Theme.textOnPrimary : Theme.mutedStrong
            Behavior on x { NumberAnimation { duration: 120 } }
        }
        FocusRing { control: control; controlRadius: parent.radius }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? Theme.text : Theme.textDisabled
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
