import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Shell
import Murmela.Timeline
import Murmela.Composer
import Murmela.Sidebar
import Murmela.Voice.Ui
import Murmela.Home
import Murmela.Reactions
import Murmela.Members
// Three columns over a bottom rail. Left: conversations (home) or the server's members; centre: the
// conversation or the channel on stage; right: contacts (home) or the channel sidebar.
Item {
    id: layout
    objectName: "workspaceLayout"
    readonly property bool home: WorkspaceStore.activeWorkspace === "friends"
    readonly property string serverId: ServerStore.activeServerId
    readonly property bool hasServer: serverId !== "" && ServerStore.servers.count > 0
    // The channel on stage: the active channel, else the active text channel.
    readonly property var channels: ServerStore.channelsModel(serverId)
    // The user settings dialog, opened on a tab ("profile", "audio", ...); the page holds the dialog.
    signal settingsRequested(string tab)
    readonly property var stageChannel: {
        channels.count
        const active = channels.getByKey(ServerStore.activeChannelId)
        if (active && active.id !== undefined)
            return active
        const text = channels.getByKey(ServerStore.activeTextChannelId)
        return text && text.id !== undefined ? text : null
    }

    ColumnLayout {
        anchors { fill: parent; margins: 12; topMargin: 8 }
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            Loader {
                objectName: "leftColumn"
                // At the window's minimum width the side columns give way too (a column that does not
                // fill is held at its preferred width), so that the centre keeps room for the composer.
                Layout.fillWidth: true
                Layout.preferredWidth: 252
                Layout.maximumWidth: 252
                Layout.minimumWidth: 200
                Layout.fillHeight: true
                sourceComponent: layout.home ? conversationList : layout.hasServer ? memberPanel : memberStandby
            }
            Loader {
                objectName: "centreColumn"
                Layout.fillWidth: true
                Layout.minimumWidth: 420
                Layout.fillHeight: true
                sourceComponent: layout.home ? conversationArea
                               : !layout.hasServer ? emptyWorkspace
                               : layout.stageChannel ? channelContent : readyStage
            }
            Loader {
                objectName: "rightColumn"
                Layout.fillWidth: true
                Layout.preferredWidth: 272
                Layout.maximumWidth: 272
                Layout.minimumWidth: 220
                Layout.fillHeight: true
                sourceComponent: layout.home ? contactPanel : layout.hasServer ? channelSidebar : channelStandby
            }
        }

        RowLayout {
            objectName: "bottomRail"
            Layout.fillWidth: true
            spacing: 12
            NotificationLauncher {}
            ServerDock {
                Layout.fillWidth: true
                onAddServerRequested: createJoinDialog.openOn(false)
                onRemoveServerRequested: (id, name) => serverConfirmDialog.ask(id, name, true)
            }
            UserDock {
                onSettingsRequested: tab => layout.settingsRequested(tab)
            }
        }
    }

    Component { id: conversationList; ConversationInbox {} }
    Component {
        id: conversationArea
        ConversationView {
            composer: Component { ConversationComposer {} }
            inviteCard: Component { InviteCard {} }
            reactionTray: Component { ReactionTray { scope: "conversation" } }
        }
    }
    Component { id: contactPanel; ContactPanel {} }
    Component { id: memberPanel; MemberList { serverId: layout.serverId } }
    Component {
        id: channelSidebar
        ChannelSidebar {
            serverId: layout.serverId
            onRemoveServerRequested: (id, name) => serverConfirmDialog.ask(id, name, false)
        }
    }
    // Text channels get the timeline, voice channels their stage.
    Component {
        id: channelContent
        Loader {
            objectName: "channelStage"
            sourceComponent: layout.stageChannel && layout.stageChannel.type === "voice" ? voiceStage : textStage
        }
    }
    Component {
        id: textStage
        ChannelView {
            id: stageView
            serverId: layout.serverId
            channelId: layout.stageChannel ? layout.stageChannel.id : ""
            focusText: (ServerStore.channelsModel(layout.serverId).count, Navigation.focusText(layout.serverId))
            reactionTray: Component { ReactionTray {} }
            pollCard: Component { PollCard {} }
            composer: Component {
                // The composer's own `channelView` property would shadow an id of that name.
                ChannelComposer {
                    serverId: stageView.serverId
                    channelId: stageView.channelId
                    channelView: stageView
                }
            }
        }
    }
    Component {
        id: voiceStage
        VoiceRoomView {
            serverId: layout.serverId
            channel: layout.stageChannel
            focusText: (ServerStore.channelsModel(layout.serverId).count, Navigation.focusText(layout.serverId))
            onLeaveRequested: Navigation.leaveVoiceToText()
        }
    }
    Component {
        id: memberStandby
        StandbyPanel {
            objectName: "memberPlaceholder"
            title: I18n.t("app.page.memberPlaceholder.title")
            body: I18n.t("app.page.memberPlaceholder.body")
        }
    }
    Component {
        id: channelStandby
        StandbyPanel {
            objectName: "channelPlaceholder"
            kicker: I18n.t("app.page.channelPlaceholder.kicker")
            title: I18n.t("app.page.channelPlaceholder.title")
            body: I18n.t("app.page.channelPlaceholder.body")
        }
    }
    Component {
        id: readyStage
        StandbyPanel {
            objectName: "readyStage"
            kicker: I18n.t("app.page.channelContent.readyKicker")
            title: I18n.t("app.page.channelContent.waitingTitle")
            body: I18n.t("app.page.channelContent.waitingBody")
            detailKicker: I18n.t("app.page.channelContent.focusKicker")
            detail: I18n.t("app.page.channelContent.noActiveChannel")
        }
    }
    Component {
        id: emptyWorkspace
        EmptyWorkspace { onAddServerRequested: createJoinDialog.openOn(false) }
    }

    CreateJoinDialog { id: createJoinDialog }
    ServerConfirmDialog { id: serverConfirmDialog }
}
