import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Voice.Ui
// The stage of a server voice channel: who is on the line while the user is in it, and the way in
// while not.
Panel {
    id: view
    objectName: "voiceRoomView"
    property string serverId: ""
    property var channel: null
    property string focusText: ""
    // The shell's leave: the room view does not leave by itself.
    signal leaveRequested()

    readonly property bool joined: vm.joined
    readonly property bool connecting: VoiceStore.connecting

    VoiceRoomViewModel {
        id: vm
        serverId: view.serverId
        channelId: view.channel ? view.channel.id : ""
    }

    RowLayout {
        anchors { fill: parent; margins: 22 }
        spacing: 18

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    SectionLabel { text: I18n.t("voice.view.kicker"); color: Theme.primary }
                    Text {
                        objectName: "voiceRoomTitle"
                        Layout.fillWidth: true
                        text: view.channel ? view.channel.name : ""
                        color: Theme.text
                        font.family: Theme.fontDisplay
                        font.pixelSize: Theme.fontSizeTitle
                        font.bold: true
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: view.channel && view.channel.topic ? view.channel.topic : view.focusText
                        visible: text !== ""
                        color: Theme.muted
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                }
                StageChip {
                    objectName: "speakingChip"
                    visible: view.joined && vm.speakingCount > 0
                    text: I18n.t("voice.view.speakingCount", { count: vm.speakingCount })
                    lit: true
                }
                StageChip {
                    objectName: "stageChip"
                    text: view.joined ? I18n.t("voice.view.liveChip") : I18n.t("voice.view.idleChip")
                    lit: view.joined
                }
                ActionButton {
                    objectName: "voiceRoomLeave"
                    visible: view.joined
                    kind: "danger"
                    text: I18n.t("voice.view.leave")
                    onClicked: view.leaveRequested()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    SectionLabel { text: I18n.t("voice.view.participantsTitle") }
                    Text {
                        objectName: "participantsLine"
                        Layout.fillWidth: true
                        text: view.joined ? I18n.t("voice.view.participantsConnected", { count: vm.participantCount })
                                          : I18n.t("voice.view.participantsPending")
                        color: Theme.muted
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSizeSmall
                        wrapMode: Text.Wrap
                    }
                }
                StageChip {
                    objectName: "connectionChip"
                    text: view.connecting ? I18n.t("voice.view.chipConnecting")
                        : view.joined ? I18n.t("voice.view.chipConnected")
                        : I18n.t("voice.view.chipReady")
                    lit: view.joined && !view.connecting
                }
            }

            Flickable {
                objectName: "participantCards"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: view.joined && vm.participantCount > 0
                contentHeight: cards.implicitHeight
                clip: true
                Flow {
                    id: cards
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: view.joined ? vm.participants : null
                        ParticipantCard {
                            required property string userId
                            required property var avatarUrl
                            required property bool isMuted
                            required property bool isSpeaking
                            required property bool isScreenSharing
                            sharing: isScreenSharing
                            info: (vm.revision, vm.card(userId, avatarUrl, isMuted, isSpeaking))
                        }
                    }
                }
            }

            Rectangle {
                objectName: "emptyStage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: !(view.joined && vm.participantCount > 0)
                radius: Theme.radius
                color: Theme.surfaceLow
                border.color: Theme.ghostLineSoft
                ColumnLayout {
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
                    spacing: 6
                    SectionLabel { text: I18n.t("voice.view.emptyKicker"); color: Theme.primary }
                    Text {
                        Layout.fillWidth: true
                        text: view.joined ? I18n.t("voice.view.emptyAlone") : I18n.t("voice.view.emptyReady")
                        color: Theme.text
                        font.family: Theme.fontDisplay
                        font.pixelSize: 18
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        text: view.joined ? I18n.t("voice.view.emptyJoined") : I18n.t("voice.view.emptyIdle")
                        color: Theme.muted
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 240
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop
            spacing: 12
            ActionButton {
                objectName: "voiceRoomJoin"
                Layout.fillWidth: true
                visible: !view.joined
                kind: "primary"
                enabled: !VoiceStore.connecting
                text: VoiceStore.connecting ? I18n.t("voice.view.joining") : I18n.t("voice.view.join")
                onClicked: vm.join()
            }
            // Camera: the toggle arrives with video; the slot keeps the column's order.
            Rectangle {
                objectName: "controlsHint"
                Layout.fillWidth: true
                visible: view.joined
                implicitHeight: hint.implicitHeight + 28
                radius: Theme.radius
                color: Theme.surfaceLow
                border.color: Theme.ghostLineSoft
                ColumnLayout {
                    id: hint
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
                    spacing: 4
                    SectionLabel { text: I18n.t("voice.view.controlsKicker") }
                    Text {
                        Layout.fillWidth: true
                        text: I18n.t("voice.view.controlsTitle")
                        color: Theme.text
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        text: I18n.t("voice.view.controlsBody")
                        color: Theme.muted
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSizeSmall
                        wrapMode: Text.Wrap
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
