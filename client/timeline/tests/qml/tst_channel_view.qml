import QtQuick
import QtTest
import Murmela

// Ada reads #history (200 seeded messages) while bruno writes; the order of the cases is the user's path.
Item {
    width: 900
    height: 640

    ChannelView {
        id: view
        anchors.fill: parent
        serverId: fixture.serverId
        channelId: fixture.channelId
    }

    TestCase {
        name: "ChannelView"
        when: windowShown

        readonly property var stream: view.stream
        readonly property var list: view.stream.list

        function rowFor(id) {
            const row = stream.channel.messages.indexOfKey(id)
            return row < 0 ? null : list.itemAtIndex(row)
        }
        function screenY(item) {
            return item.mapToItem(list, 0, 0).y
        }
        function onScreen(item) {
            const y = screenY(item)
            return item.visible && y + item.height > 0 && y < list.height
        }

        function test_1_openingShowsTheNewestPageAtTheBottom() {
            tryVerify(() => stream.ready && list.count === 50, 15000)
            const newest = rowFor(fixture.seededId(200))
            verify(newest !== null && onScreen(newest))
            // Runs of three by one author: the second and third rows continue the first.
            verify(rowFor(fixture.seededId(198)).header)
            verify(!rowFor(fixture.seededId(199)).header)
            verify(!rowFor(fixture.seededId(200)).header)
            tryVerify(() => stream.timeline.atBottom && ReadStateStore.viewportAtBottom)
            compare(ReadStateStore.viewportChannelId, fixture.channelId)
            compare(fixture.unreadCount(), 0)
        }

        function test_2_olderPageKeepsTheVisibleMessageInPlace() {
            list.contentY = list.originY
            // The row at the top when the page was asked for.
            const topRow = stream.topVisibleRow()
            verify(topRow >= 0)
            const topId = stream.channel.messages.get(topRow).id
            const before = screenY(rowFor(topId))
            tryCompare(list, "count", 100, 15000)
            tryVerify(() => rowFor(topId) !== null && Math.abs(screenY(rowFor(topId)) - before) < 1, 5000,
                      "the top message moved")
            compare(stream.channel.messages.get(0).id, fixture.seededId(101))
            verify(!stream.timeline.atBottom)
            verify(!ReadStateStore.viewportAtBottom)
        }

        function test_3_newMessageWhileScrolledUpRaisesTheCountAndShowsTheDivider() {
            const y = list.contentY
            verify(fixture.postAsBruno("are you still there?"))
            tryCompare(list, "count", 101, 10000)
            tryVerify(() => fixture.unreadCount() === 1, 10000)
            wait(50)
            compare(list.contentY, y, "a reader of older messages is not pulled down")
            const newest = stream.channel.messages.get(100)
            compare(newest.content, "are you still there?")
            const marks = stream.timeline.rowMarks(100)
            verify(marks.unreadRecent)
            verify(marks.divider)
            // Only the new message is new: the one before it carries no divider.
            verify(!stream.timeline.rowMarks(99).divider)
            verify(!stream.timeline.rowMarks(99).unreadRecent)

            // Back at the bottom the row shows its divider until the service confirms it read.
            list.positionViewAtEnd()
            const row = rowFor(newest.id)
            verify(row !== null && row.divider)
            tryCompare(stream.timeline, "lastAcknowledgedId", newest.id, 10000)
            tryVerify(() => fixture.unreadCount() === 0)
            tryVerify(() => !rowFor(newest.id).divider && !rowFor(newest.id).unreadRecent)
        }

        function test_4_jumpToAnOldMessageHighlightsIt() {
            const target = fixture.seededId(12)
            fixture.queueJump(target)
            tryCompare(MessageStore, "highlightedMessageId", target, 15000)
            tryVerify(() => rowFor(target) !== null && onScreen(rowFor(target)), 5000)
            verify(rowFor(target).highlighted)
            // The context window: 25 before and 25 after the target.
            compare(stream.channel.messages.get(0).id, fixture.seededId(1))
            tryCompare(MessageStore, "jumpLoading", false)
            tryCompare(MessageStore, "highlightedMessageId", "", 6000)
            verify(!rowFor(target).highlighted)
        }
    }
}
