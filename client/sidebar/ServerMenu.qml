import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
// The server's menu under the banner: create at the end of the tree, and leave or delete the server.
Menu {
    id: menu
    property bool canCreate: false
    property bool isOwner: false
    signal createRequested(string kind)
    signal removeRequested()
    objectName: "sidebarServerMenu"
    MenuItem {
        objectName: "menuCreateChannelTop"
        visible: menu.canCreate
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.serverMenu.createChannel")
        onTriggered: menu.createRequested("channel")
    }
    MenuItem {
        objectName: "menuCreateCategory"
        visible: menu.canCreate
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.serverMenu.createCategory")
        onTriggered: menu.createRequested("category")
    }
    MenuSeparator { visible: menu.canCreate; height: visible ? implicitHeight : 0 }
    MenuItem {
        objectName: "menuRemoveServer"
        text: menu.isOwner ? I18n.t("channelSidebar.serverMenu.deleteServer")
                           : I18n.t("channelSidebar.serverMenu.leaveServer")
        onTriggered: menu.removeRequested()
    }
}
