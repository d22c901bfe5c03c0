import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Home
// The centre of the home space: the open conversation's header, messages and composer, a draft for a
// contact without a conversation yet, or the empty card when nothing is selected. Other screens plug in
// through the slots: the composer, the invite card and the reaction tray; reports are asked for by signal.
Panel {
    id: view
    objectName: "conversationArea"

    // Built under the messages, with `conversationId` set when it has one.
    property Component composer: null
    // Shown for a server invite message; it receives `code`.
    property Component inviteCard: null
    // Shown under each message that is not deleted; it receives `conversationId`, `messageId` and
    // `reactions` when it declares them.
    property Component reactionTray: null
    readonly property alias conversation: conversationModel
    signal reportRequested(string conversationId, string messageId)

    function openRenameDialog() { renameDialog.open() }

    ConversationViewModel {
        id: conversationModel
        contentColors: ({ link: Theme.link, broadcast: Theme.broadcast, broadcastSurface: Theme.broadcastSurface })
    }

    GroupRenameDialog {
        id: renameDialog
        conversation: conversationModel
    }
    // Turns a direct conversation into a group, or grows a group; it stays open when the request fails.
    GroupPickerDialog {
        id: addPeopleDialog
        objectName: "addPeopleDialog"
        title: conversationModel.addPeopleTitle
        description: conversationModel.addPeopleDescription
        confirmLabel: conversationModel.addPeopleConfirmLabel
        initialName: conversationModel.addPeopleInitialName
        offeredUserIds: conversationModel.addPeopleOfferedIds
        saving: conversationModel.addingPeople
        onSubmitted: (userIds, name) => conversationModel.addPeople(userIds, name)
    }
    Connections {
        target: conversationModel
        function onAddPeopleFinished(ok) { if (ok) addPeopleDialog.close() }
    }

    component Chip: Label {
        visible: text !== ""
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        padding: 4
        leftPadding: 10
        rightPadding: 10
        textFormat: Text.PlainText
        background: Rectangle { color: Theme.surfaceRaised; radius: height / 2 }
    }
    component Kicker: Text {
        color: Theme.primary
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 1.2
    }
    component BigAvatar: Rectangle {
        property int size: 44
        property string letters: ""
        property string source: ""
        width: size
        height: size
        radius: size / 2
        color: Theme.secondaryStrong
        clip: true
        Text {
            anchors.centerIn: parent
            visible: avatarImage.status !== Image.Ready
            text: parent.letters
            color: Theme.primary
            font.family: Theme.fontDisplay
            font.pixelSize: parent.size * 0.38
            font.bold: true
        }
        Image {
            id: avatarImage
            anchors.fill: parent
            source: parent.source
            visible: status === Image.Ready
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }

    ColumnLayout {
        anchors { fill: parent; margins: 16 }
        spacing: 10

        // Header: who, what kind, and the actions on the conversation.
        RowLayout {
            objectName: "conversationHeader"
            Layout.fillWidth: true
            spacing: 12
            BigAvatar {
                Layout.alignment: Qt.AlignTop
                visible: conversationModel.hasSelection
                letters: conversationModel.avatarText
                source: conversationModel.avatarUrl
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Kicker { objectName: "conversationKicker"; text: conversationModel.kicker }
                Text {
                    objectName: "conversationTitle"
                    Layout.fillWidth: true
                    text: conversationModel.title
                    color: Theme.text
                    font.family: Theme.fontDisplay
                    font.pixelSize: Theme.fontSizeTitle
                    font.bold: true
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "conversationSubtitle"
                    Layout.fillWidth: true
                    text: conversationModel.subtitle
                    color: Theme.muted
                    font.pixelSize: Theme.fontSize
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 6
                    visible: conversationModel.hasSelection
                    Chip { objectName: "conversationTypeChip"; text: conversationModel.typeChip }
                    Chip { objectName: "conversationVoiceChip"; text: conversationModel.voiceChip }
                    Chip { objectName: "conversationLastMessageChip"; text: conversationModel.lastMessageChip }
                }
            }
            Flow {
                Layout.alignment: Qt.AlignTop
                Layout.maximumWidth: 300
                Layout.preferredWidth: implicitWidth
                spacing: 6
                layoutDirection: Qt.RightToLeft
                visible: conversationModel.conversationId !== ""
                ActionButton {
                    objectName: "conversationCall"
                    kind: "primary"
                    iconName: "headphones"
                    text: conversationModel.callLabel
                    enabled: !conversationModel.voiceConnecting
                    Accessible.name: text
                    onClicked: conversationModel.call()
                }
                ActionButton {
                    objectName: "conversationJoinLeave"
                    text: conversationModel.joinLeaveLabel
                    enabled: !conversationModel.voiceConnecting
                    Accessible.name: text
                    onClicked: conversationModel.inVoice ? conversationModel.leaveVoice() : conversationModel.joinVoice()
                }
                ActionButton {
                    objectName: "conversationAddPeople"
                    visible: conversationModel.canAddPeople
                    iconName: "plus"
                    text: I18n.t("social.actions.addPeople")
                    Accessible.name: text
                    onClicked: addPeopleDialog.open()
                }
                ActionButton {
                    objectName: "conversationRename"
                    visible: conversationModel.canRename
                    kind: "ghost"
                    text: I18n.t("social.actions.renameGroup")
                    Accessible.name: text
                    onClicked: renameDialog.open()
                }
            }
        }

        // The conversation's facts: summary, safety, members and who is in voice.
        Rectangle {
            objectName: "conversationDetails"
            Layout.fillWidth: true
            visible: conversationModel.hasSelection
            implicitHeight: details.implicitHeight + 16
            radius: Theme.radius
            color: Theme.surfaceLow
            ColumnLayout {
                id: details
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8; leftMargin: 12; rightMargin: 12 }
                spacing: 6
                Text {
                    objectName: "conversationSummaryLine"
                    Layout.fillWidth: true
                    text: conversationModel.summaryLine
                    color: Theme.text
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "conversationSafety"
                    Layout.fillWidth: true
                    text: "<b>" + I18n.t("social.conversationCenter.safeChatLabel") + "</b> · " + I18n.t("social.conversationCenter.safeChatBody")
                    textFormat: Text.StyledText
                    color: Theme.muted
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                }
                Flow {
                    objectName: "conversationMembers"
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: conversationModel.memberPills
                        Chip { required property var modelData; text: modelData.label; color: Theme.text }
                    }
                    Chip { objectName: "draftServerLabel"; text: conversationModel.draftServerLabel }
                }
                Flow {
                    objectName: "conversationVoicePills"
                    Layout.fillWidth: true
                    visible: conversationModel.conversationId !== ""
                    spacing: 6
                    Repeater {
                        model: conversationModel.voicePills
                        Chip { required property var modelData; text: modelData.label; color: Theme.success }
                    }
                    Text {
                        visible: conversationModel.voicePills.length === 0
                        text: I18n.t("social.conversationCenter.noActiveVoice")
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }
        }

        // Nothing selected.
        Rectangle {
            objectName: "conversationEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !conversationModel.hasSelection
            radius: Theme.radius
            color: Theme.surfaceLow
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 8
                Kicker { Layout.alignment: Qt.AlignHCenter; text: I18n.t("social.conversationCenter.emptyKicker") }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: I18n.t("social.conversationCenter.emptyTitle")
                    color: Theme.text
                    font.family: Theme.fontDisplay
                    font.pixelSize: Theme.fontSizeTitle
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: I18n.t("social.conversationCenter.emptyBody")
                    color: Theme.muted
                    wrapMode: Text.Wrap
                }
            }
        }

        // The messages, oldest first, only the rows on screen built; new ones pull the list to the bottom,
        // an older page keeps the top message where it was.
        ListView {
            id: messageList
            objectName: "conversationMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: conversationModel.hasSelection
            clip: true
            model: messages
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            cacheBuffer: 400
            ScrollBar.vertical: ScrollBar {}

            readonly property var messages: conversationModel.page ? conversationModel.page.messages : null
            property bool followBottom: true
            // False from a switch until the first page is placed, so that placing it loads nothing older.
            property bool ready: false
            property string lastId: ""
            // The row kept in place while an older page comes in above it (and the header changes with
            // it), and its offset from the top; the reader's own scrolling lets it go.
            property string pinId: ""
            property real pinOffset: 0

            function distanceToBottom() { return (originY + contentHeight) - (contentY + height) }
            // Deferred calls ask again: an older page asked for meanwhile wins.
            function scrollToBottom() {
                if (followBottom && pinId === "")
                    positionViewAtEnd()
            }
            function newestId() {
                return messages && messages.count > 0 ? messages.get(messages.count - 1).id : ""
            }
            // The first message row on screen (below the header), or -1.
            function topVisibleRow() {
                forceLayout()
                const y = Math.max(contentY, headerItem ? headerItem.y + headerItem.height : contentY)
                return indexAt(0, y + 1)
            }
            function requestOlder() {
                const top = topVisibleRow()
                if (top >= 0) {
                    const item = itemAtIndex(top)
                    pinId = messages.get(top).id
                    pinOffset = item ? item.y - contentY : 0
                }
                if (conversationModel.loadOlder())
                    followBottom = false
                else
                    pinId = ""
            }
            function keepPinned() {
                if (pinId === "" || !messages || moving)
                    return
                const row = messages.indexOfKey(pinId)
                if (row < 0) {
                    pinId = ""
                    return
                }
                forceLayout()
                let item = itemAtIndex(row)
                if (!item) {
                    positionViewAtIndex(row, ListView.Beginning)
                    forceLayout()
                    item = itemAtIndex(row)
                }
                if (item)
                    contentY = item.y - pinOffset
            }

            onContentHeightChanged: {
                if (pinId !== "")
                    Qt.callLater(keepPinned)
                else if (ready && followBottom)
                    Qt.callLater(scrollToBottom)
            }
            onOriginYChanged: if (pinId !== "") Qt.callLater(keepPinned)
            onHeightChanged: if (followBottom) Qt.callLater(scrollToBottom)
            onContentYChanged: {
                if (ready && pinId === "" && contentY - originY < 100 && contentHeight > height)
                    requestOlder()
            }
            onMovementStarted: pinId = ""
            onMovementEnded: followBottom = distanceToBottom() < 2
            onMessagesChanged: {
                ready = false
                pinId = ""
                followBottom = true
                lastId = newestId()
                Qt.callLater(() => { messageList.scrollToBottom(); messageList.ready = true })
            }
            Connections {
                target: messageList.messages
                function onCountChanged() {
                    const newest = messageList.newestId()
                    if (newest !== messageList.lastId) {
                        messageList.lastId = newest
                        messageList.pinId = ""
                        messageList.followBottom = true
                        Qt.callLater(messageList.scrollToBottom)
                    }
                }
            }
            Connections {
                target: conversationModel
                function onOlderLoaded(ok) {
                    if (ok)
                        Qt.callLater(messageList.keepPinned)
                    else
                        messageList.pinId = ""
                }
            }

            header: Column {
                width: messageList.width
                spacing: 2

                ActionButton {
                    objectName: "conversationLoadMore"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: conversationModel.hasMore
                    kind: "ghost"
                    text: conversationModel.loading ? I18n.t("common.loading") : I18n.t("common.loadMore")
                    enabled: !conversationModel.loading
                    Accessible.name: text
                    onClicked: messageList.requestOlder()
                }
                // The introduction once the whole history is here.
                Column {
                    objectName: "conversationIntro"
                    visible: conversationModel.fullyLoaded
                    width: parent.width
                    topPadding: 12
                    bottomPadding: 12
                    leftPadding: 12
                    spacing: 4
                    BigAvatar { size: 56; letters: conversationModel.avatarText; source: conversationModel.avatarUrl }
                    Text {
                        text: conversationModel.title
                        color: Theme.text
                        font.family: Theme.fontDisplay
                        font.pixelSize: Theme.fontSizeTitle
                        font.bold: true
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "conversationIntroLine"
                        text: conversationModel.introLine
                        color: Theme.textMuted
                        textFormat: Text.PlainText
                    }
                    Text {
                        width: parent.width - 24
                        text: conversationModel.leadText
                        color: Theme.muted
                        wrapMode: Text.Wrap
                    }
                }
            }
            delegate: ConversationMessageRow {
                width: messageList.width
                conversation: conversationModel
                inviteCard: view.inviteCard
                reactionTray: view.reactionTray
                onReportRequested: messageId => view.reportRequested(conversationModel.conversationId, messageId)
            }
        }

        TypingLine {
            objectName: "conversationTyping"
            Layout.fillWidth: true
            visible: conversationModel.hasSelection && text !== ""
            text: conversationModel.typingText
        }

        Loader {
            id: composerLoader
            objectName: "conversationComposerSlot"
            Layout.fillWidth: true
            active: conversationModel.hasSelection && view.composer !== null
            sourceComponent: view.composer
            onLoaded: {
                if ("conversationId" in item)
                    item.conversationId = Qt.binding(() => conversationModel.conversationId)
            }
        }
    }
}
