import QtQuick
import QtQuick.Templates as T
// A check box with its label; Space toggles it.
T.CheckBox {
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
        implicitWidth: 18
        implicitHeight: 18
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        color: !control.enabled ? Theme.fillDisabled : control.checkState !== Qt.Unchecked ? Theme.primary
             : control.hovered ? Theme.surfaceHighest : Theme.surfaceLow
        border.color: control.checkState !== Qt.Unchecked && control.enabled ? "transparent" : Theme.controlLine
        Icon {
            anchors.centerIn: parent
            visible: control.checkState !== Qt.Unchecked
            name: control.checkState === Qt.PartiallyChecked ? "minus" : "check"
            size: 14
            color: control.enabled ? Theme.textOnPrimary : Theme.textDisabled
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
