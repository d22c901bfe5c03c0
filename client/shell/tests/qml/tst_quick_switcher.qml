import QtQuick
import QtTest
import Murmela.Core
import Murmela
// Ctrl+K opens the switcher, typing narrows it, the arrows and the pointer move the selection, Enter
// opens the channel.
// TestCase itself is never visible: the client root goes into this item beside it.
Item {
    id: stage
    width: 1280
    height: 800

    Component {
        id: mainComponent
        Main {}
    }

    TestCase {
        id: test
        name: "QuickSwitcher"
        when: windowShown

        function findByName(item, name) {
            if (item.objectName === name)
                return item
            const children = item.children
            for (let i = 0; i < children.length; ++i) {
                const found = findByName(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function channelId(name) {
            const channels = ServerStore.channelsModel(ServerStore.activeServerId)
            for (let i = 0; i < channels.count; ++i) {
                if (channels.get(i).name === name)
                    return channels.get(i).id
            }
            return ""
        }

        function test_ctrlKTypeArrowsAndOpenAChannel() {
            const root = createTemporaryObject(mainComponent, stage)
            verify(root)
            tryVerify(() => ServerStore.activeTextChannelId !== "" && HubStatusStore.status === "connected", 20000)
            const general = channelId("general")
            const random = channelId("random")
            verify(random !== "")
            compare(ServerStore.activeTextChannelId, general)

            const switcher = findByName(root, "quickSwitcher")
            verify(!switcher.visible)
            keyClick(Qt.Key_K, Qt.ControlModifier)
            tryVerify(() => switcher.visible)
            const search = findByName(root, "quickSwitcherSearch")
            tryVerify(() => search.activeFocus)
            const list = findByName(root, "quickSwitcherList")
            verify(list.count > 2) // everything, up to 30 rows, before anything is typed

            keyClick(Qt.Key_R)
            keyClick(Qt.Key_A)
            compare(search.text, "ra")
            // "random" starts with the query; the text channel "general" and the voice channel "General" only
            // contain it, at the same index, and keep their build order.
            tryCompare(list, "count", 3)
            compare(list.itemAtIndex(0).name, "random")
            compare(list.itemAtIndex(1).name.toLowerCase(), "general")
            compare(list.itemAtIndex(2).name.toLowerCase(), "general")
            compare(list.currentIndex, 0)

            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up) // from the first row to the last
            compare(list.currentIndex, list.count - 1)
            keyClick(Qt.Key_Down) // and round to the first again
            compare(list.currentIndex, 0)

            // The pointer selects the row under it.
            const second = list.itemAtIndex(1)
            mouseMove(second, second.width / 2, second.height / 2)
            tryCompare(list, "currentIndex", 1)
            keyClick(Qt.Key_Up)
            compare(list.currentIndex, 0)

            keyClick(Qt.Key_Return)
            tryVerify(() => !switcher.visible)
            compare(ServerStore.activeChannelId, random)
            compare(WorkspaceStore.activeWorkspace, "server")

            // Opening again starts from an empty query; Escape closes.
            keyClick(Qt.Key_K, Qt.ControlModifier)
            tryVerify(() => switcher.visible)
            compare(search.text, "")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !switcher.visible)
        }
    }
}
