import QtQuick
import QtQuick.Templates as T
// A short hint over its parent after a pointer rests on it. The popup is made only while `visible`
// holds, so a screen of buttons carries no popups until one is hovered. `below` puts it under the parent
// (for controls at the top edge of the window).
Loader {
    id: hint
    property string text: ""
    property bool below: false
    anchors.fill: parent
    active: visible

    sourceComponent: T.ToolTip {
        id: tip
        x: Math.round((hint.width - implicitWidth) / 2)
        y: hint.below ? hint.height + 6 : -implicitHeight - 6
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
        margins: 6
        padding: 6
        horizontalPadding: 10
        delay: 500
        visible: true
        text: hint.text
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
        contentItem: Text {
            text: tip.text
            font: tip.font
            color: Theme.text
            wrapMode: Text.Wrap
        }
        background: Rectangle {
            color: Theme.tooltip
            radius: Theme.radiusSmall
            border.color: Theme.ghostLine
        }
    }
}
