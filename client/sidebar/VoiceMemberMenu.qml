import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.I18n
import Murmela.Controls
import Murmela.Shell
import Murmela.Sidebar
// The menu of a person in a voice channel: profile, message, invite to another server, block, and the
// person's volume and local mute. Opened at the pointer and kept inside the window.
PopupMenu {
    id: menu
    // {userId, username, displayName, label, avatarUrl, isSelf, isBot, loaded}
    property var person: ({})
    property string serverId: ""
    property VoicePeople people: null
    signal profileRequested(string userId)

    readonly property bool other: person.userId !== undefined && person.isSelf !== true
    readonly property bool human: other && person.isBot !== true
    readonly property var inviteServers: human && people ? (people.revision, people.inviteServers(person.userId)) : []
    readonly property bool blocked: human && people ? (people.revision, people.isBlocked(person.userId)) : false
    readonly property bool blocking: people !== null && people.blockingUserId !== "" && people.blockingUserId === person.userId

    objectName: "voiceMemberMenu"
    width: 232
    maxHeight: 320
    margins: 12

    // The invite submenu is only offered when there is a server to invite to.
    function syncInviteMenu() {
        let at = -1
        for (let i = 0; i < count; ++i)
            if (itemAt(i) && itemAt(i).subMenu === inviteMenu)
                at = i
        const wanted = human && inviteServers.length > 0
        if (wanted && at < 0)
            insertMenu(2, inviteMenu)
        else if (!wanted && at >= 0)
            takeMenu(at)
    }
    // Opens at `point` (window coordinates) on `host`.
    function openAt(host, point) {
        syncInviteMenu()
        const p = host.mapFromItem(null, point.x, point.y)
        popup(host, p.x, p.y)
    }

    property PopupMenu inviteMenu: PopupMenu {
        objectName: "voiceInviteMenu"
        title: I18n.t("channelSidebar.voice.inviteToServer")
        width: 240
        margins: 12
        maxHeight: 320
        ColumnLayout {
            width: 228
            spacing: 2
            Text {
                Layout.fillWidth: true
                Layout.margins: 8
                Layout.bottomMargin: 0
                text: menu.person.label || ""
                color: Theme.text
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSize
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.bottomMargin: 4
                text: I18n.t("channelSidebar.voice.inviteHint", { name: menu.person.label || "" })
                color: Theme.muted
                wrapMode: Text.Wrap
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
            }
            Repeater {
                model: menu.inviteServers
                T.ItemDelegate {
                    id: entry
                    required property var modelData
                    readonly property bool running: menu.people && menu.people.invitingServerId === modelData.serverId
                    objectName: "voiceInvite-" + modelData.name
                    Layout.fillWidth: true
                    implicitHeight: 34
                    hoverEnabled: true
                    enabled: menu.people && menu.people.invitingServerId === ""
                    padding: 6
                    horizontalPadding: 10
                    text: modelData.name + (running ? " …" : "")
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: text
                    contentItem: RowLayout {
                        spacing: 8
                        Text {
                            Layout.fillWidth: true
                            text: entry.text
                            color: Theme.text
                            elide: Text.ElideRight
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSize
                        }
                        Text {
                            text: I18n.t("common.membersCount", { count: entry.modelData.memberCount })
                            color: Theme.muted
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                    background: Rectangle {
                        radius: Theme.radiusSmall
                        color: entry.hovered ? Theme.hover : "transparent"
                    }
                    onClicked: menu.people.invite(menu.person, modelData.serverId)
                }
            }
        }
    }
    Connections {
        target: menu.people
        function onInviteFinished(ok) { if (ok) menu.dismiss() }
    }

    PopupMenuItem {
        objectName: "voiceMenuProfile"
        text: I18n.t("channelSidebar.voice.openProfile")
        onTriggered: menu.profileRequested(menu.person.userId)
    }
    PopupMenuItem {
        objectName: "voiceMenuMessage"
        visible: menu.human
        height: visible ? implicitHeight : 0
        text: I18n.t("social.actions.message")
        onTriggered: Navigation.openDirectMessage({ userId: menu.person.userId })
    }
    PopupMenuItem {
        objectName: "voiceMenuBlock"
        visible: menu.human
        height: visible ? implicitHeight : 0
        enabled: !menu.blocking
        danger: !menu.blocked
        text: menu.blocking ? I18n.t(menu.blocked ? "social.actions.unblocking" : "social.actions.blocking")
                            : I18n.t(menu.blocked ? "social.actions.unblock" : "social.actions.block")
        onTriggered: menu.people.setBlocked(menu.person, !menu.blocked)
    }
    PopupMenuSeparator { visible: menu.other; height: visible ? implicitHeight : 0 }
    MemberAudioControls {
        id: audio
        visible: menu.other
        width: menu.availableWidth
        height: visible ? implicitHeight : 0
        serverId: menu.serverId
        userId: menu.person.userId || ""
        onLocalMuteToggled: muted => menu.people.announceLocalMute(menu.person.label || "", muted)
    }
}
