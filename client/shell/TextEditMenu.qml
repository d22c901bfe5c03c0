import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Controls
// The edit menu of a text field or text area, opened by a secondary click on it.
Menu {
    id: menu
    objectName: "textEditMenu"
    property Item target: null

    function openFor(item, sceneX, sceneY) {
        target = item
        const point = parent.mapFromItem(null, sceneX, sceneY)
        popup(point.x, point.y)
    }

    background: Rectangle {
        implicitWidth: 180
        radius: Theme.radiusSmall
        color: Theme.surfaceHigh
        border.color: Theme.ghostLine
    }
    delegate: MenuItem {
        id: item
        contentItem: Text {
            text: item.text
            color: item.enabled ? Theme.text : Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            leftPadding: 6
        }
        background: Rectangle { color: item.highlighted ? Theme.hover : "transparent" }
    }

    Action {
        text: I18n.t("common.edit.cut")
        enabled: !!menu.target && menu.target.selectedText !== ""
        onTriggered: menu.target.cut()
    }
    Action {
        text: I18n.t("common.edit.copy")
        enabled: !!menu.target && menu.target.selectedText !== ""
        onTriggered: menu.target.copy()
    }
    Action {
        text: I18n.t("common.edit.paste")
        enabled: !!menu.target && menu.target.canPaste
        onTriggered: menu.target.paste()
    }
    Action {
        text: I18n.t("common.edit.selectAll")
        enabled: !!menu.target && menu.target.length > 0
        onTriggered: menu.target.selectAll()
    }
}
