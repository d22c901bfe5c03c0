import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Controls
// The edit menu of a text field or text area, opened by a secondary click on it.
PopupMenu {
    id: menu
    objectName: "textEditMenu"
    property Item target: null

    function openFor(item, sceneX, sceneY) {
        target = item
        const point = parent.mapFromItem(null, sceneX, sceneY)
        popup(point.x, point.y)
    }
    font.pixelSize: Theme.fontSizeSmall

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
