import QtQuick
import QtTest
import Murmela.Core
import Murmela.Timeline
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

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function hoverRow(id) {
            const row = rowFor(id)
            verify(row !== null && onScreen(row), "row " + id + " is not on screen")
            mouseMove(row, row.width / 2, Math.min(row.height - 2, 20))
            tryVerify(() => row.hovered && findNamed(row, "hoverActions") !== null)
            return row
        }
        function shown(row, action) {
            const button = findNamed(row, "action." + action)
            return button !== null && button.visible
        }

        function test_5_hoverActionsFollowTheAuthorAndThePermissions() {
            verify(stream.timeline.canManageMessages, "ada owns the server")
            // Seeded runs of three alternate between ada (12) and bruno (9).
            const own = hoverRow(fixture.seededId(12))
            compare(["reply", "pin", "react", "forward", "edit", "delete"].filter(a => shown(own, a)).length, 6)
            verify(!shown(own, "report"), "nobody reports their own message")
            const other = hoverRow(fixture.seededId(9))
            verify(shown(other, "report"))
            verify(!shown(other, "edit") && !shown(other, "delete"))
            // Leaving the row takes the actions away again.
            tryVerify(() => findNamed(own, "hoverActions") === null)
        }

        function test_5_theActionsStayWhileThePointerMovesOntoThem() {
            const id = fixture.seededId(11)
            const row = hoverRow(id)
            const reply = findNamed(row, "action.reply")
            // The top of the button lies over the row above.
            const above = rowFor(fixture.seededId(10))
            const point = reply.mapToItem(above, reply.width / 2, 2)
            verify(point.y >= 0 && point.y < above.height, "the actions reach over the row above")
            mouseMove(reply, reply.width / 2, 2)
            verify(findNamed(row, "hoverActions") !== null, "the actions went away under the pointer")
            mouseClick(reply, reply.width / 2, 2)
            const channel = stream.channel
            tryVerify(() => channel.replyTarget && channel.replyTarget.id === id)
            MessageStore.clearReplyTarget(fixture.channelId)
        }

        function test_6_pinningTogglesTheMarkAndTellsTheUser() {
            const id = fixture.seededId(9)
            const row = hoverRow(id)
            const pin = findNamed(row, "action.pin")
            compare(pin.text, "Pin")
            mouseClick(pin)
            tryVerify(() => !!rowFor(id).model.pinnedAt, 10000)
            tryVerify(() => fixture.lastToast() === "Message pinned")
            hoverRow(id)
            const unpin = findNamed(rowFor(id), "action.pin")
            tryCompare(unpin, "text", "Unpin")
            mouseClick(unpin)
            tryVerify(() => !rowFor(id).model.pinnedAt, 10000)
            tryVerify(() => fixture.lastToast() === "Message removed from pins")
        }

        function test_7_deletingAsksFirstAndCancelKeepsTheMessage() {
            const id = fixture.seededId(13)
            const dialog = stream.deleteDialog
            mouseClick(findNamed(hoverRow(id), "action.delete"))
            tryVerify(() => dialog.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            verify(stream.channel.messages.indexOfKey(id) >= 0, "cancel deleted the message")
            mouseClick(findNamed(hoverRow(id), "action.delete"))
            tryVerify(() => dialog.opened)
            mouseClick(findNamed(dialog.contentItem, "confirmAccept"))
            tryVerify(() => stream.channel.messages.indexOfKey(id) < 0, 10000)
        }

        function test_8_someoneTypingShowsUnderTheStream() {
            const line = findNamed(view, "typingIndicator")
            compare(line.text, "")
            verify(fixture.typeAsBruno())
            tryVerify(() => line.text.indexOf("Bruno") >= 0, 10000)
            // The signal lasts three seconds unless repeated.
            tryCompare(line, "text", "", 8000)
        }
    }
}
