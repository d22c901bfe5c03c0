import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
// A text channel: header, message stream, typing line and the file drop overlay. The composer and the
// pins and search panels plug in through `composer`, `pinsOpen` and `searchText`.
Item {
    id: view
    objectName: "channelView"

    property string serverId: ""
    property string channelId: ""
    property string focusText: ""
    property bool pinsOpen: false
    property alias searchText: searchBox.text
    property int pinsReloadCounter: 0
    // The composer of the channel, placed under the typing line.
    property Component composer: null
    // The rows' reaction tray and poll card (see MessageStream).
    property Component reactionTray: null
    property Component pollCard: null
    readonly property alias stream: stream
    // Dropped files for the composer's attachment list.
    signal filesDropped(var urls)

    readonly property var channelRecord: {
        const model = serverId !== "" ? ServerStore.channelsModel(serverId) : null
        return model && model.count >= 0 ? model.getByKey(channelId) : ({})
    }
    readonly property var serverRecord: (ServerStore.servers.count, ServerStore.serverById(serverId))

    onChannelIdChanged: {
        pinsOpen = false
        searchText = ""
        dropOverlay.depth = 0
    }

    Rectangle { anchors.fill: parent; color: Theme.background }

    Rectangle {
        id: header
        objectName: "channelHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52
        color: Theme.surface
        Row {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            width: parent.width - tools.width - 48
            spacing: 8
            clip: true
            ChannelGlyph { anchors.verticalCenter: parent.verticalCenter; size: 20 }
            Text {
                objectName: "channelName"
                anchors.verticalCenter: parent.verticalCenter
                text: view.channelRecord.name || ""
                color: Theme.text
                font.bold: true
                font.pixelSize: 16
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: view.focusText !== "" ? view.focusText : (view.channelRecord.topic || "")
                color: Theme.textMuted
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Row {
            id: tools
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 8
            InputField {
                id: searchBox
                objectName: "channelSearch"
                anchors.verticalCenter: parent.verticalCenter
                width: 260
                placeholderText: I18n.t("chat.search.placeholder")
                rightPadding: clearButton.visible ? clearButton.width + 8 : 12
                IconButton {
                    id: clearButton
                    anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                    width: 28
                    height: 28
                    visible: searchBox.text !== ""
                    iconName: "x"
                    iconSize: Theme.iconSizeSmall
                    toolTip: I18n.t("chat.search.clear")
                    onClicked: searchBox.text = ""
                }
            }
            IconButton {
                id: pinsToggle
                objectName: "pinsToggle"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "pin"
                toolTip: I18n.t("chat.pins.title")
                checkable: true
                checked: view.pinsOpen
                activeColor: checked ? Theme.primary : Theme.text
                onToggled: view.pinsOpen = checked
            }
            Label {
                objectName: "memberCountChip"
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("common.membersCount", { count: view.serverRecord.memberCount || 0 })
                color: Theme.textMuted
                padding: 6
                background: Rectangle { color: Theme.surfaceRaised; radius: height / 2 }
            }
        }
    }

    MessageStream {
        id: stream
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: typingLine.top }
        serverId: view.serverId
        channelId: view.channelId
        reactionTray: view.reactionTray
        pollCard: view.pollCard
        onImagePreviewRequested: (message, attachment) => preview.open(message, attachment)
        Connections {
            target: stream.timeline
            function onPinToggled() { view.pinsReloadCounter++ }
        }
    }

    TypingLine {
        id: typingLine
        objectName: "typingIndicator"
        anchors { left: parent.left; right: parent.right; bottom: composerSlot.top }
        text: stream.timeline.typingText
    }

    Loader {
        id: composerSlot
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        sourceComponent: view.composer
        height: item ? item.implicitHeight : 0
    }

    DropArea {
        id: dropArea
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!drag.hasUrls) {
                drag.accepted = false
                return
            }
            drag.accepted = true
            drag.action = Qt.CopyAction
            dropOverlay.depth++
        }
        onExited: dropOverlay.depth = Math.max(0, dropOverlay.depth - 1)
        onDropped: drop => {
            dropOverlay.depth = 0
            drop.acceptProposedAction()
            view.filesDropped(drop.urls)
        }
    }

    Rectangle {
        id: dropOverlay
        objectName: "dropOverlay"
        property int depth: 0
        anchors.fill: parent
        visible: depth > 0
        color: Theme.scrim
        border.color: Theme.accent
        border.width: 2
        Column {
            anchors.centerIn: parent
            spacing: 6
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: I18n.t("chat.drop.title"); color: Theme.text; font.pixelSize: 20; font.bold: true }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: I18n.t("chat.drop.body"); color: Theme.textMuted }
        }
    }

    ImagePreviewDialog {
        id: preview
        anchors.fill: parent
        timeline: stream.timeline
    }
}
