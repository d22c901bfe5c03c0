import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Timeline
// The channel history: one delegate per visible row, older pages at the top, the newest at the bottom.
Item {
    id: streamRoot
    objectName: "messageStream"

    property alias channelId: channelTimeline.channelId
    property alias serverId: channelTimeline.serverId
    readonly property alias timeline: channelTimeline
    readonly property alias list: list
    readonly property var channel: channelTimeline.channel
    readonly property bool loading: channel ? channel.loading : false
    readonly property string highlightedId: MessageStore.highlightedMessageId

    // The slots rows fill: a reaction tray (it receives `scope`, `serverId`, `channelId`, `messageId` and
    // `reactions`, and offers `openPicker()`) and a poll card (`channelId`, `messageId`, `poll`).
    property Component reactionTray: null
    property Component pollCard: null
    // Hooks for the dialogs and menus other parts supply.
    signal forwardRequested(var message)
    signal reportRequested(var message)
    signal editRequested(var message)
    signal historyRequested(var message)
    signal memberPopoutRequested(string userId, Item anchor, string source)
    signal memberMenuRequested(string userId, point at)
    signal imagePreviewRequested(var message, var attachment)

    // The older-page anchor: the top row's message and its offset, restored once the page is in.
    property string anchorId: ""
    property real anchorOffset: 0
    // False from a channel switch until its first list is placed, so that placing it loads nothing older.
    property bool ready: false
    onChannelIdChanged: ready = false

    function distanceToBottom() {
        return (list.originY + list.contentHeight) - (list.contentY + list.height)
    }
    function checkBottom() {
        if (!channel)
            return
        const empty = list.count === 0 && channel.loaded && !loading
        channelTimeline.reportViewport(empty || distanceToBottom() < 120)
    }
    function scrollToEnd() {
        list.positionViewAtEnd()
        checkBottom()
    }
    // The first message row on screen (below the load-more control), or -1.
    function topVisibleRow() {
        list.forceLayout()
        const header = list.headerItem
        const y = Math.max(list.contentY, header && header.visible ? header.y + header.height : list.contentY)
        return list.indexAt(0, y + 1)
    }
    function requestOlder() {
        if (loading || !channel || !channel.hasMore)
            return
        followAnimation.stop()
        const top = topVisibleRow()
        if (top >= 0) {
            const item = list.itemAtIndex(top)
            anchorId = channel.messages.get(top).id
            anchorOffset = item ? item.y - list.contentY : 0
        }
        if (!channelTimeline.loadOlder())
            anchorId = ""
    }
    function restoreAnchor() {
        if (anchorId === "")
            return
        const row = channel.messages.indexOfKey(anchorId)
        anchorId = ""
        if (row < 0)
            return
        list.forceLayout()
        let item = list.itemAtIndex(row)
        if (!item) {
            list.positionViewAtIndex(row, ListView.Beginning)
            list.forceLayout()
            item = list.itemAtIndex(row)
        }
        if (item)
            list.contentY = item.y - anchorOffset
    }
    function centreHighlight() {
        if (!channel || highlightedId === "")
            return false
        const row = channel.messages.indexOfKey(highlightedId)
        if (row < 0)
            return false
        list.positionViewAtIndex(row, ListView.Center)
        MessageStore.setJumpLoading(false)
        highlightTimer.restart()
        return true
    }

    ChannelTimeline {
        id: channelTimeline
        contentColors: ({ link: Theme.link, mention: Theme.mention, mentionSurface: Theme.mentionSurface,
                          broadcast: Theme.broadcast, broadcastSurface: Theme.broadcastSurface })
        onLoadFinished: jump => {
            if (jump) {
                if (!streamRoot.centreHighlight() && MessageStore.jumpLoading)
                    MessageStore.setJumpLoading(false)
                streamRoot.ready = true
            } else {
                Qt.callLater(() => { streamRoot.scrollToEnd(); streamRoot.ready = true })
            }
        }
        onOlderPageFinished: Qt.callLater(streamRoot.restoreAnchor)
    }

    Timer {
        id: highlightTimer
        interval: 2600
        onTriggered: channelTimeline.clearHighlight()
    }

    onHighlightedIdChanged: {
        if (!centreHighlight() && highlightedId === "" && MessageStore.jumpLoading && !channelTimeline.jumpMode)
            MessageStore.setJumpLoading(false)
        Qt.callLater(checkBottom)
    }

    ListView {
        id: list
        objectName: "messageList"
        anchors.fill: parent
        clip: true
        model: streamRoot.channel ? streamRoot.channel.messages : null
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 400
        ScrollBar.vertical: ScrollBar {}

        property int lastCount: 0
        property string lastId: ""
        onCountChanged: {
            if (count === lastCount)
                return
            lastCount = count
            const newest = count > 0 ? streamRoot.channel.messages.get(count - 1).id : ""
            // Only messages arriving at the end are followed; an older page in front is not.
            const grewAtEnd = newest !== lastId
            lastId = newest
            Qt.callLater(() => {
                list.forceLayout()
                if (grewAtEnd && streamRoot.anchorId === "" && streamRoot.highlightedId === ""
                        && streamRoot.ready && !channelTimeline.jumpMode && streamRoot.distanceToBottom() < 120)
                    followAnimation.start()
                streamRoot.checkBottom()
            })
        }
        onContentYChanged: {
            if (!streamRoot.ready)
                return
            if (contentY - originY < 100)
                streamRoot.requestOlder()
            streamRoot.checkBottom()
        }
        // Rows grow after they are placed (pictures, link previews): a reader at the bottom stays there.
        onContentHeightChanged: {
            if (streamRoot.ready && channelTimeline.atBottom && !moving && !followAnimation.running
                    && streamRoot.anchorId === "" && streamRoot.highlightedId === "" && !channelTimeline.jumpMode)
                Qt.callLater(streamRoot.scrollToEnd)
        }
        onMovementEnded: streamRoot.checkBottom()
        // The reader takes over from a follow still under way.
        onMovementStarted: followAnimation.stop()

        NumberAnimation {
            id: followAnimation
            target: list
            property: "contentY"
            to: Math.max(list.originY, list.originY + list.contentHeight - list.height)
            duration: 160
            easing.type: Easing.OutCubic
            onFinished: streamRoot.scrollToEnd()
        }

        header: Item {
            width: list.width
            height: streamRoot.channel && streamRoot.channel.hasMore ? 44 : 0
            visible: height > 0
            ActionButton {
                objectName: "loadMoreButton"
                anchors.centerIn: parent
                visible: !streamRoot.loading
                text: I18n.t("common.loadMore")
                onClicked: streamRoot.requestOlder()
            }
            Label {
                anchors.centerIn: parent
                visible: streamRoot.loading
                text: I18n.t("common.loading")
                color: Theme.textMuted
                padding: 6
                background: Rectangle { color: Theme.surfaceRaised; radius: height / 2 }
            }
        }

        delegate: MessageRow {
            width: ListView.view.width
            timeline: channelTimeline
            stream: streamRoot
        }
    }

    Rectangle {
        objectName: "emptyChannelCard"
        anchors.centerIn: parent
        visible: streamRoot.channel !== null && streamRoot.channel.loaded && list.count === 0 && !streamRoot.loading
        width: Math.min(parent.width - 48, 420)
        height: emptyColumn.implicitHeight + 40
        radius: Theme.radius * 2
        color: Theme.surface
        border.color: Theme.border
        onVisibleChanged: if (visible) streamRoot.checkBottom()
        Column {
            id: emptyColumn
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 6
            Text { text: I18n.t("chat.empty.kicker"); color: Theme.accent; font.pixelSize: Theme.fontSizeSmall; font.bold: true }
            Text { width: parent.width; wrapMode: Text.Wrap; text: I18n.t("chat.empty.title"); color: Theme.text; font.pixelSize: 18 }
            Text { width: parent.width; wrapMode: Text.Wrap; text: I18n.t("chat.empty.body"); color: Theme.textMuted }
        }
    }

    property string pendingDeleteId: ""
    readonly property alias deleteDialog: deleteDialog
    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteConfirm"
        text: I18n.t("chat.deleteConfirm")
        onAccepted: channelTimeline.deleteMessage(streamRoot.pendingDeleteId)
    }
    function confirmDelete(messageId) {
        pendingDeleteId = messageId
        deleteDialog.open()
    }
}
