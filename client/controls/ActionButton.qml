import QtQuick
import QtQuick.Templates as T
// A button with a label: "primary" (the one main action), "secondary", "ghost" (no fill, for quiet
// actions) or "danger". An optional icon leads the label; `iconOnly` drops the label where room is short
// (it stays the accessible name and becomes the tooltip). Enter and Space press it.
T.Button {
    id: button
    property string kind: "secondary"
    property string iconName: ""
    property bool iconOnly: false
    readonly property color labelColor: !enabled ? Theme.textDisabled
        : kind === "primary" ? Theme.textOnPrimary
        : kind === "danger" ? Theme.textOnDanger
        : kind === "ghost" ? (hovered ? Theme.text : Theme.mutedStrong)
        : Theme.text
    readonly property color fillColor: !enabled ? (kind === "ghost" ? "transparent" : Theme.fillDisabled)
        : kind === "primary" ? (down ? Theme.primaryPressed : hovered ? Theme.primaryHover : Theme.primary)
        : kind === "danger" ? (down ? Theme.dangerPressed : hovered ? Theme.dangerHover : Theme.danger)
        : kind === "ghost" ? (down ? Theme.pressed : hovered ? Theme.hover : "transparent")
        : down ? Theme.surfaceHighest : hovered ? Theme.surfaceBright : Theme.surfaceHigh

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 8
    horizontalPadding: iconOnly ? 8 : 14
    spacing: 6
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSizeSmall
    font.bold: kind === "primary" || kind === "danger"
    Accessible.role: Accessible.Button
    Accessible.name: text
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
        id: content
        readonly property real iconPart: button.iconName !== "" ? Theme.iconSizeSmall + 2 + (button.iconOnly ? 0 : button.spacing) : 0
        implicitWidth: iconPart + (button.iconOnly ? 0 : label.implicitWidth)
        implicitHeight: Math.max(label.implicitHeight, Theme.iconSizeSmall + 2)
        Row {
            anchors.centerIn: parent
            spacing: button.spacing
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.iconName !== ""
                name: button.iconName
                color: button.labelColor
                size: Theme.iconSizeSmall + 2
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                visible: !button.iconOnly
                width: Math.min(implicitWidth, button.availableWidth - content.iconPart)
                text: button.text
                color: button.labelColor
                font: button.font
                elide: Text.ElideRight
            }
        }
    }
    background: Rectangle {
        // Quiet and icon-only buttons take their content's width; the others keep a common minimum.
        implicitWidth: button.iconOnly ? Theme.controlHeight : button.kind === "ghost" ? 0 : 88
        implicitHeight: Theme.controlHeight
        radius: Theme.radiusSmall
        color: button.fillColor
        border.color: button.kind === "secondary" && button.enabled ? Theme.ghostLine : "transparent"
        FocusRing { control: button }
    }
    HintToolTip {
        visible: button.iconOnly && button.hovered && button.text !== ""
        text: button.text
    }
}
