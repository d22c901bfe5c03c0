import QtQuick
import Murmela.I18n
import Murmela.Controls
// The menu below the last row: a new channel at the end of the top level.
PopupMenu {
    id: menu
    signal createRequested()
    objectName: "insertMenu"
    PopupMenuItem {
        text: I18n.t("channelSidebar.serverMenu.createChannel")
        onTriggered: menu.createRequested()
    }
}
