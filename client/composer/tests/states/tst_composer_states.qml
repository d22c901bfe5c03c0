import QtQuick
import QtTest
import Murmela.Timeline
import Murmela.Composer
// Dana, a plain member, writes in #composer while ada (the owner) turns on slow mode, mutes her and times
// her out through the service; each change reaches dana's client live.
Item {
    width: 1000
    height: 700

    ChannelView {
        id: view
        anchors.fill: parent
        serverId: fixture.serverId
        channelId: fixture.channelId
        composer: Component {
            ChannelComposer {
                serverId: view.serverId
                channelId: view.channelId
                channelView: view
            }
        }
    }

    TestCase {
        name: "ComposerStates"
        when: windowShown

        property var composer: null
        readonly property var model: composer ? composer.viewModel : null

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findNamed(kids[i], name)
                if (found)
                    return found
            }
            return null
        }
        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        function area() { return composer.field.area }
        function contents() { return fixture.ownMessages().map(m => m.content) }
        function slowmodeText(seconds) { return "Slowmode is on. Try again in " + seconds + " seconds." }

        function init() {
            if (!composer)
                composer = findNamed(view, "channelComposer")
            verify(composer !== null)
            tryVerify(() => view.stream.ready, 15000)
            area().forceActiveFocus()
            tryVerify(() => area().activeFocus)
        }

        function test_1_slowmodeRefusalKeepsTheTextAndCountsDown() {
            verify(fixture.setSlowmode(3))
            tryVerify(() => fixture.knownSlowmode() === 3, 10000)
            // Sent from another device: the composer learns of the wait only from the refusal.
            compare(fixture.postElsewhere("from my phone"), 201)
            type("second")
            keyClick(Qt.Key_Return)
            tryVerify(() => model.slowmodeRemaining > 0, 10000)
            tryVerify(() => !model.busy)
            compare(area().text, "second")
            verify(fixture.toasts().some(t => /^Slowmode is on\. Try again in [1-3] seconds\.$/.test(t)),
                   fixture.toasts())
            const first = model.slowmodeRemaining
            verify(first >= 2 && first <= 3, first)
            const notice = findNamed(composer, "slowmodeNotice")
            verify(notice.visible)
            compare(notice.text, slowmodeText(first))
            verify(!findNamed(composer, "sendButton").enabled)
            // Enter does nothing while waiting.
            keyClick(Qt.Key_Return)
            verify(!model.busy)
            tryVerify(() => model.slowmodeRemaining === first - 1, 2000)
            compare(notice.text, slowmodeText(first - 1))
            tryCompare(model, "slowmodeRemaining", 0, 4000)
            verify(!notice.visible)
            verify(findNamed(composer, "sendButton").enabled)
            keyClick(Qt.Key_Return)
            tryVerify(() => contents().indexOf("second") >= 0, 10000)
            tryCompare(area(), "text", "")
        }

        function test_2_ownSendStartsTheWaitAndSwitchingKeepsIt() {
            // The previous case's message started a wait; let it run out.
            verify(model.slowmodeRemaining > 0)
            tryCompare(model, "slowmodeRemaining", 0, 5000)
            type("third")
            keyClick(Qt.Key_Return)
            tryVerify(() => contents().indexOf("third") >= 0, 10000)
            // The wait starts with the service's answer, which may come after the hub's delivery.
            tryVerify(() => model.slowmodeRemaining >= 2, 5000)
            // Another channel has no wait; coming back the wait goes on where it was.
            view.channelId = fixture.otherChannelId
            tryCompare(model, "slowmodeRemaining", 0)
            view.channelId = fixture.channelId
            verify(model.slowmodeRemaining > 0)
            // Slow mode turned off: the wait ends at once.
            verify(fixture.setSlowmode(0))
            tryVerify(() => fixture.knownSlowmode() === 0, 10000)
            compare(model.slowmodeRemaining, 0)
        }

        function test_3_textMuteDisablesTheComposerLive() {
            type("kept while muted")
            verify(fixture.setTextMuted(true))
            tryVerify(() => model.blocked, 10000)
            compare(model.blockReason, "textMuted")
            const notice = findNamed(composer, "blockedNotice")
            verify(notice.visible)
            compare(notice.text, "You are muted in this server and cannot send messages.")
            verify(!composer.field.enabled)
            for (const name of ["sendButton", "attachButton", "voiceButton", "pollButton"])
                verify(!findNamed(composer, name).enabled, name)
            compare(area().text, "kept while muted")

            verify(fixture.setTextMuted(false))
            tryVerify(() => !model.blocked, 10000)
            verify(!notice.visible)
            verify(composer.field.enabled)
            area().forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => contents().indexOf("kept while muted") >= 0, 10000)
        }

        function test_4_timeoutBlocksUntilItEnds() {
            verify(fixture.timeOutFor(3000))
            tryVerify(() => model.blocked, 10000)
            compare(model.blockReason, "timedOut")
            const notice = findNamed(composer, "blockedNotice")
            verify(notice.visible)
            verify(notice.text.startsWith("You are timed out until "), notice.text)
            verify(!composer.field.enabled)
            // No event marks the end: the composer opens again by itself.
            tryVerify(() => !model.blocked, 6000)
            verify(composer.field.enabled)
            verify(!notice.visible)
        }
    }
}
