import QtQuick
import QtQuick.Templates as T
// One entry of a PopupMenu: an optional icon, the label, a check mark when checkable, an arrow when it
// opens a sub-menu. `danger` marks destructive entries.
T.MenuItem {
    id: item
    property bool danger: false
    property string iconName: ""
    readonly property color labelColor: !enabled ? Theme.textDisabled : danger ? Theme.danger : Theme.text
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    horizontalPadding: 10
    spacing: 8
    hoverEnabled: true
    font: menu ? menu.font : Qt.font({ family: Theme.fontBody, pixelSize: Theme.fontSize })
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    contentItem: Row {
        spacing: item.spacing
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: item.iconName !== ""
            name: item.iconName
            size: Theme.iconSizeSmall + 2
            color: item.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            color: item.labelColor
            rightPadding: item.checkable || item.subMenu ? Theme.iconSize + item.spacing : 0
        }
    }
    indicator: Icon {
        x: item.width - width - item.rightPadding
        y: (item.height - height) / 2
        visible: item.checkable && item.checked
        name: "check"
        size: Theme.iconSizeSmall + 2
        color: Theme.primary
    }
    arrow: Icon {
        x: item.width - width - item.rightPadding
        y: (item.height - height) / 2
        visible: item.subMenu !== null
        name: "chevron-right"
        size: Theme.iconSizeSmall + 2
        color: Theme.muted
    }
    background: Rectangle {
        implicitWidth: 180
        implicitHeight: 32
        radius: Theme.radiusSmall
        color: !item.highlighted ? "transparent" : item.danger ? Theme.dangerSurface : Theme.hover
    }
}
