import QtQuick
import QtTest
import Murmela.Timeline
import Murmela.Reactions
// Ada reacts to the newest message of #history through its row's react action and the picker.
Item {
    width: 900
    height: 640

    ChannelView {
        id: view
        anchors.fill: parent
        serverId: fixture.serverId
        channelId: fixture.channelId
        reactionTray: Component { ReactionTray {} }
        pollCard: Component { PollCard {} }
    }

    TestCase {
        name: "ReactionTray"
        when: windowShown

        readonly property var stream: view.stream
        readonly property var list: view.stream.list

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function inWindow(name) { return find(Window.window.contentItem, name) }
        function newestRow() {
            const row = stream.channel.messages.indexOfKey(fixture.seededId(3))
            return row < 0 ? null : list.itemAtIndex(row)
        }

        function test_1_pickFromTheRowsPickerAndEscapeCloses() {
            tryVerify(() => stream.ready && newestRow() !== null, 15000)
            const row = newestRow()
            compare(find(row, "reactionTray"), null, "a row without reactions builds no tray")
            row.openPicker()
            let emoji = null
            tryVerify(() => (emoji = inWindow("pickEmoji:20")) !== null && emoji.visible, 5000)
            mouseClick(emoji)
            // The pick closes the picker, and the pill arrives once the service answered.
            tryVerify(() => inWindow("reactionPicker") === null || !inWindow("pickEmoji:20"), 5000)
            // Pills are made anew with every change of the list: each check finds the current one.
            tryVerify(() => {
                const pill = find(row, "reactionPill:👍")
                return pill !== null && pill.reaction.count === 1 && pill.mine
            }, 10000)
            compare(find(row, "reactionPill:👍").Accessible.name, "👍 ile tepki verildi, 1 kişi")

            // Escape closes a picker opened again.
            row.openPicker()
            tryVerify(() => inWindow("pickEmoji:0") !== null && inWindow("pickEmoji:0").visible, 5000)
            const tray = find(row, "reactionTray")
            verify(tray.viewModel.pickerOpen)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !tray.viewModel.pickerOpen, 5000)
            tryVerify(() => inWindow("pickEmoji:0") === null, 5000)

            // So does a press outside it.
            row.openPicker()
            tryVerify(() => inWindow("pickEmoji:0") !== null, 5000)
            mouseClick(view, 20, view.height / 2)
            tryVerify(() => !tray.viewModel.pickerOpen, 5000)
        }

        function test_2_pillClickRemovesTheOwnReaction() {
            const row = newestRow()
            const pill = find(row, "reactionPill:👍")
            verify(pill !== null)
            mouseClick(pill)
            tryVerify(() => find(row, "reactionPill:👍") === null, 10000)
        }
    }
}
