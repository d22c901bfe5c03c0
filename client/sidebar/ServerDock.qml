import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
import Murmela.Sidebar
// The bottom rail's server dock: the home button with the total unread badge, one button per server
// with its unread and mention marks and a context menu, and the button that adds a server.
Panel {
    id: dock
    objectName: "serverDock"
    implicitHeight: 60
    radius: Theme.radiusLarge
    Accessible.name: I18n.t("serverSidebar.dockLabel")
    signal addServerRequested()
    signal removeServerRequested(string serverId, string serverName)

    property string menuServerId: ""
    property string menuServerName: ""

    DockBadges { id: badges }
    ServerManager { id: manager }

    function initials(name) {
        const words = name.split(" ").filter(w => w !== "")
        return words.slice(0, 2).map(w => w.charAt(0)).join("").toUpperCase()
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
        spacing: 8

        DockButton {
            objectName: "homeButton"
            label: "M"
            tooltip: "Murmela"
            accessibleName: I18n.t("serverSidebar.homeAria")
            active: WorkspaceStore.activeWorkspace === "friends"
            mentions: badges.homeCount
            badgeName: "homeBadge"
            onClicked: Navigation.selectHome()
        }
        Rectangle { implicitWidth: 1; implicitHeight: 28; color: Theme.ghostLine }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: serverRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: serverRow
                height: parent.height
                spacing: 8
                Repeater {
                    model: ServerStore.servers
                    DockButton {
                        required property string id
                        required property string name
                        required property var iconUrl
                        anchors.verticalCenter: parent.verticalCenter
                        objectName: "serverButton-" + name
                        badgeName: "serverBadge-" + name
                        label: dock.initials(name)
                        image: iconUrl ? iconUrl : ""
                        tooltip: name
                        accessibleName: name
                        active: WorkspaceStore.activeWorkspace === "server" && ServerStore.activeServerId === id
                        unread: (badges.revision, badges.serverUnread(id))
                        mentions: (badges.revision, badges.serverMentions(id))
                        onClicked: Navigation.openServer(id)
                        onMenuRequested: (x, y) => {
                            dock.menuServerId = id
                            dock.menuServerName = name
                            const p = mapToItem(dock, x, y)
                            serverMenu.popup(dock, p.x, p.y)
                        }
                    }
                }
                DockButton {
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "addServerButton"
                    iconName: "plus"
                    tooltip: I18n.t("serverSidebar.addServer")
                    accessibleName: tooltip
                    onClicked: dock.addServerRequested()
                }
            }
        }
    }

    PopupMenu {
        id: serverMenu
        objectName: "serverContextMenu"
        readonly property bool owner: visible && manager.isOwner(dock.menuServerId)
        PopupMenuItem {
            objectName: "dockMenuRemove"
            danger: true
            text: serverMenu.owner ? I18n.t("serverSidebar.menu.delete") : I18n.t("serverSidebar.menu.leave")
            onTriggered: Qt.callLater(() => dock.removeServerRequested(dock.menuServerId, dock.menuServerName))
        }
    }

    component DockButton: T.AbstractButton {
        id: button
        property string label: ""
        property string iconName: ""
        property string image: ""
        property string tooltip: ""
        property string accessibleName: ""
        property string badgeName: ""
        property bool active: false
        property int unread: 0
        property int mentions: 0
        signal menuRequested(real x, real y)
        implicitWidth: 40
        implicitHeight: 40
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: accessibleName
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: button.active ? Theme.radius : 20
            color: button.active ? Theme.primaryStrong
                 : button.down ? Theme.surfaceHighest : button.hovered ? Theme.surfaceBright : Theme.surfaceHigh
            Behavior on radius { NumberAnimation { duration: 120 } }
            FocusRing { control: button; controlRadius: parent.radius }
        }
        contentItem: Item {
            Text {
                anchors.centerIn: parent
                visible: button.iconName === "" && picture.status !== Image.Ready
                text: button.label
                color: button.active ? Theme.textOnAccent : Theme.mutedStrong
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSize
                font.bold: true
            }
            Icon {
                anchors.centerIn: parent
                visible: button.iconName !== ""
                name: button.iconName
                color: button.active ? Theme.textOnAccent : Theme.mutedStrong
            }
            Image {
                id: picture
                anchors.fill: parent
                anchors.margins: 2
                source: button.image
                visible: status === Image.Ready
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
        // Unread messages without a mention: a dot; mentions: their number.
        Rectangle {
            visible: button.unread > 0 && button.mentions === 0
            width: 10; height: 10; radius: 5
            anchors { right: parent.right; top: parent.top; margins: -1 }
            color: Theme.text
            border.color: Theme.surfacePanel
            border.width: 2
        }
        CountBadge {
            objectName: button.badgeName
            count: button.mentions
            tone: "alert"
            anchors { right: parent.right; bottom: parent.bottom; rightMargin: -4; bottomMargin: -4 }
        }
        HintToolTip {
            visible: button.hovered && button.tooltip !== ""
            text: button.tooltip
        }
        // The button takes the left button only; a right click opens the server's menu.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: mouse => button.menuRequested(mouse.x, mouse.y)
        }
    }
}
