import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
// The menu below the last row: a new channel at the end of the top level.
Menu {
    id: menu
    signal createRequested()
    objectName: "insertMenu"
    MenuItem {
        text: I18n.t("channelSidebar.serverMenu.createChannel")
        onTriggered: menu.createRequested()
    }
}
