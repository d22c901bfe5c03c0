import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Murmela

// The channel history: one delegate per visible row, older pages at the top, the newest at the bottom.
Item {
    id: stream
    objectName: "messageStream"

    property alias channelId: timeline.channelId
    property alias serverId: timeline.serverId
    readonly property alias timeline: timeline
    readonly property alias list: list
    readonly property var channel: timeline.channel
    readonly property bool loading: channel ? channel.loading : false
    readonly property string highlightedId: MessageStore.highlightedMessageId

    // Hooks for the dialogs and menus other parts supply.
    signal reactRequested(var message)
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
        timeline.reportViewport(empty || distanceToBottom() < 120)
    }
    function scrollToEnd() {
        list.positionViewAtEnd()
        checkBottom()
    }
    function requestOlder() {
        if (loading || !channel || !channel.hasMore)
            return
        list.forceLayout()
        const top = list.indexAt(0, list.contentY + 1)
        if (top >= 0) {
            const item = list.itemAtIndex(top)
            anchorId = channel.messages.get(top).id
            anchorOffset = item ? item.y - list.contentY : 0
        }
        if (!timeline.loadOlder())
            anchorId = ""
    }
    function restoreAnchor() {
        if (anchorId === "")
            return
        const row = channel.messages.indexOfKey(anchorId)
        anchorId = ""
        if (row < 0)
            return
        list.positionViewAtIndex(row, ListView.Beginning)
        list.contentY = list.contentY - anchorOffset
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
        id: timeline
        onLoadFinished: jump => {
            if (jump) {
                if (!stream.centreHighlight() && MessageStore.jumpLoading)
                    MessageStore.setJumpLoading(false)
                stream.ready = true
            } else {
                Qt.callLater(() => { stream.scrollToEnd(); stream.ready = true })
            }
        }
        onOlderPageFinished: Qt.callLater(stream.restoreAnchor)
    }

    Timer {
        id: highlightTimer
        interval: 2600
        onTriggered: timeline.clearHighlight()
    }

    onHighlightedIdChanged: {
        if (!centreHighlight() && highlightedId === "" && MessageStore.jumpLoading && !timeline.jumpMode)
            MessageStore.setJumpLoading(false)
        Qt.callLater(checkBottom)
    }

    ListView {
        id: list
        objectName: "messageList"
        anchors.fill: parent
        clip: true
        model: stream.channel ? stream.channel.messages : null
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: false
        cacheBuffer: 400
        ScrollBar.vertical: ScrollBar {}

        property int lastCount: 0
        onCountChanged: {
            const grew = count !== lastCount
            lastCount = count
            if (!grew)
                return
            Qt.callLater(() => {
                if (stream.anchorId === "" && stream.highlightedId === "" && stream.distanceToBottom() < 120
                        && !timeline.jumpMode)
                    followAnimation.start()
                stream.checkBottom()
            })
        }
        onContentYChanged: {
            if (!stream.ready)
                return
            if (contentY - originY < 100)
                stream.requestOlder()
            stream.checkBottom()
        }
        onMovementEnded: stream.checkBottom()

        NumberAnimation {
            id: followAnimation
            target: list
            property: "contentY"
            to: Math.max(list.originY, list.originY + list.contentHeight - list.height)
            duration: 160
            easing.type: Easing.OutCubic
            onFinished: stream.scrollToEnd()
        }

        header: Item {
            width: list.width
            height: stream.channel && stream.channel.hasMore ? 44 : 0
            visible: height > 0
            Button {
                objectName: "loadMoreButton"
                anchors.centerIn: parent
                visible: !stream.loading
                text: I18n.t("common.loadMore")
                onClicked: stream.requestOlder()
            }
            Label {
                anchors.centerIn: parent
                visible: stream.loading
                text: I18n.t("common.loading")
                color: Theme.textMuted
                padding: 6
                background: Rectangle { color: Theme.surfaceRaised; radius: height / 2 }
            }
        }

        delegate: MessageRow {
            width: ListView.view.width
            timeline: timeline
            stream: stream
        }
    }

    Rectangle {
        objectName: "emptyChannelCard"
        anchors.centerIn: parent
        visible: stream.channel !== null && stream.channel.loaded && list.count === 0 && !stream.loading
        width: Math.min(parent.width - 48, 420)
        height: emptyColumn.implicitHeight + 40
        radius: Theme.radius * 2
        color: Theme.surface
        border.color: Theme.border
        onVisibleChanged: if (visible) stream.checkBottom()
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
    MessageDialog {
        id: deleteDialog
        text: I18n.t("chat.deleteConfirm")
        buttons: MessageDialog.Ok | MessageDialog.Cancel
        onAccepted: timeline.deleteMessage(stream.pendingDeleteId)
    }
    function confirmDelete(messageId) {
        pendingDeleteId = messageId
        deleteDialog.open()
    }
}
