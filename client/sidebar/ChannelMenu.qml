import QtQuick
import Murmela.I18n
import Murmela.Controls
// The menu of a channel or category row. Notification level and mute are the user's own and shown for
// channels only; the edit items follow the rights.
PopupMenu {
    id: menu
    // The row it was opened on: kind, id, name, type, topic, slowmodeSeconds.
    property var row: ({})
    property bool canCreate: false
    property bool canEdit: false
    property bool canDelete: false
    readonly property bool onChannel: row.kind === "channel"
    signal createInCategoryRequested()
    signal editRequested()
    signal permissionsRequested()
    signal deleteRequested()
    signal notificationLevelChosen(string level)
    signal muteChosen(string duration)
    objectName: "entityMenu"

    PopupMenuItem {
        objectName: "menuCreateInCategory"
        visible: !menu.onChannel && menu.canCreate
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.serverMenu.createChannel")
        onTriggered: menu.createInCategoryRequested()
    }
    PopupMenuItem {
        objectName: "menuEdit"
        visible: menu.canEdit || menu.canDelete
        height: visible ? implicitHeight : 0
        enabled: menu.canEdit
        text: I18n.t("common.settings")
        onTriggered: menu.editRequested()
    }
    PopupMenuItem {
        objectName: "menuPermissions"
        visible: menu.canEdit || menu.canDelete
        height: visible ? implicitHeight : 0
        enabled: menu.canEdit
        text: I18n.t("common.permissions")
        onTriggered: menu.permissionsRequested()
    }
    PopupMenuSeparator { visible: menu.onChannel; height: visible ? implicitHeight : 0 }
    MenuSection { visible: menu.onChannel; text: I18n.t("channelSidebar.notifications.label") }
    PopupMenuItem {
        objectName: "menuLevel-Default"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.Default")
        onTriggered: menu.notificationLevelChosen("Default")
    }
    PopupMenuItem {
        objectName: "menuLevel-AllMessages"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.AllMessages")
        onTriggered: menu.notificationLevelChosen("AllMessages")
    }
    PopupMenuItem {
        objectName: "menuLevel-MentionsOnly"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.MentionsOnly")
        onTriggered: menu.notificationLevelChosen("MentionsOnly")
    }
    PopupMenuItem {
        objectName: "menuLevel-Nothing"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.Nothing")
        onTriggered: menu.notificationLevelChosen("Nothing")
    }
    MenuSection { visible: menu.onChannel; text: I18n.t("channelSidebar.muteSubmenu.label") }
    PopupMenuItem {
        objectName: "menuMute-m15"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.m15")
        onTriggered: menu.muteChosen("m15")
    }
    PopupMenuItem {
        objectName: "menuMute-h1"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.h1")
        onTriggered: menu.muteChosen("h1")
    }
    PopupMenuItem {
        objectName: "menuMute-h8"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.h8")
        onTriggered: menu.muteChosen("h8")
    }
    PopupMenuItem {
        objectName: "menuMute-d1"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.d1")
        onTriggered: menu.muteChosen("d1")
    }
    PopupMenuItem {
        objectName: "menuMute-forever"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.forever")
        onTriggered: menu.muteChosen("forever")
    }
    PopupMenuItem {
        objectName: "menuMute-clear"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.clear")
        onTriggered: menu.muteChosen("clear")
    }
    PopupMenuSeparator { visible: menu.canDelete; height: visible ? implicitHeight : 0 }
    PopupMenuItem {
        objectName: "menuDelete"
        danger: true
        visible: menu.canDelete
        height: visible ? implicitHeight : 0
        text: I18n.t("common.delete")
        onTriggered: menu.deleteRequested()
    }

    // A heading over a group of entries; the arrow keys pass over it.
    component MenuSection: SectionLabel {
        height: visible ? implicitHeight : 0
        leftPadding: 10
        rightPadding: 10
        topPadding: 8
        bottomPadding: 4
    }
}
