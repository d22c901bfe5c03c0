import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Controls
// The menu of a channel or category row. Notification level and mute are the user's own and shown for
// channels only; the edit items follow the rights.
Menu {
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

    MenuItem {
        objectName: "menuCreateInCategory"
        visible: !menu.onChannel && menu.canCreate
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.serverMenu.createChannel")
        onTriggered: menu.createInCategoryRequested()
    }
    MenuItem {
        objectName: "menuEdit"
        visible: menu.canEdit || menu.canDelete
        height: visible ? implicitHeight : 0
        enabled: menu.canEdit
        text: I18n.t("common.settings")
        onTriggered: menu.editRequested()
    }
    MenuItem {
        objectName: "menuPermissions"
        visible: menu.canEdit || menu.canDelete
        height: visible ? implicitHeight : 0
        enabled: menu.canEdit
        text: I18n.t("common.permissions")
        onTriggered: menu.permissionsRequested()
    }
    MenuSeparator { visible: menu.onChannel; height: visible ? implicitHeight : 0 }
    MenuSection { visible: menu.onChannel; text: I18n.t("channelSidebar.notifications.label") }
    MenuItem {
        objectName: "menuLevel-Default"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.Default")
        onTriggered: menu.notificationLevelChosen("Default")
    }
    MenuItem {
        objectName: "menuLevel-AllMessages"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.AllMessages")
        onTriggered: menu.notificationLevelChosen("AllMessages")
    }
    MenuItem {
        objectName: "menuLevel-MentionsOnly"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.MentionsOnly")
        onTriggered: menu.notificationLevelChosen("MentionsOnly")
    }
    MenuItem {
        objectName: "menuLevel-Nothing"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.notifications.Nothing")
        onTriggered: menu.notificationLevelChosen("Nothing")
    }
    MenuSection { visible: menu.onChannel; text: I18n.t("channelSidebar.muteSubmenu.label") }
    MenuItem {
        objectName: "menuMute-m15"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.m15")
        onTriggered: menu.muteChosen("m15")
    }
    MenuItem {
        objectName: "menuMute-h1"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.h1")
        onTriggered: menu.muteChosen("h1")
    }
    MenuItem {
        objectName: "menuMute-h8"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.h8")
        onTriggered: menu.muteChosen("h8")
    }
    MenuItem {
        objectName: "menuMute-d1"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.d1")
        onTriggered: menu.muteChosen("d1")
    }
    MenuItem {
        objectName: "menuMute-forever"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.forever")
        onTriggered: menu.muteChosen("forever")
    }
    MenuItem {
        objectName: "menuMute-clear"
        visible: menu.onChannel
        height: visible ? implicitHeight : 0
        text: I18n.t("channelSidebar.muteSubmenu.clear")
        onTriggered: menu.muteChosen("clear")
    }
    MenuSeparator { visible: menu.canDelete; height: visible ? implicitHeight : 0 }
    MenuItem {
        objectName: "menuDelete"
        visible: menu.canDelete
        height: visible ? implicitHeight : 0
        text: I18n.t("common.delete")
        onTriggered: menu.deleteRequested()
    }

    component MenuSection: MenuItem {
        enabled: false
        height: visible ? implicitHeight : 0
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
        font.capitalization: Font.AllUppercase
    }
}
