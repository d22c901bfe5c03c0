import QtQuick
import Murmela.I18n
import Murmela.Controls
// The server's menu under the banner: create at the end of the tree, and leave or delete the server.
PopupMenu {
    id: menu
    property bool canCreate: false
    property bool isOwner: false
    signal createRequested(string kind)
    signal removeRequested()
    objectName: "sidebarServerMenu"
    PopupMenuItem {
        objectName: "menuCreateChannelTop"
        visible: menu.canCreate
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.serverMenu.createChannel")
        onTriggered: menu.createRequested("channel")
    }
    PopupMenuItem {
        objectName: "menuCreateCategory"
        visible: menu.canCreate
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.serverMenu.createCategory")
        onTriggered: menu.createRequested("category")
    }
    PopupMenuSeparator { visible: menu.canCreate; height: visible ? implicitHeight : 0 }
    PopupMenuItem {
        objectName: "menuRemoveServer"
        danger: true
        text: menu.isOwner ? I18n.t("channelSidebar.serverMenu.deleteServer")
                           : I18n.t("channelSidebar.serverMenu.leaveServer")
        onTriggered: menu.removeRequested()
    }
}
