import QtQuick
import QtTest
import Murmela.Timeline
// A reader at the bottom of #random when bruno sends a picture: the row arrives first and grows when
// the picture has loaded, and the reader stays at the bottom.
Item {
    width: 900
    height: 420

    ChannelView {
        id: view
        anchors.fill: parent
        serverId: fixture.serverId
        channelId: fixture.randomChannelId
    }

    TestCase {
        name: "StreamFollow"
        when: windowShown

        function findAll(item, name, found) {
            if (!item)
                return found
            if (item.objectName === name)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, found)
            return found
        }

        function test_aPictureArrivingAtTheBottomKeepsTheReaderThere() {
            const stream = view.stream
            tryVerify(() => stream.ready && stream.list.count === 2, 15000)
            tryVerify(() => stream.timeline.atBottom)
            verify(fixture.postPictureAsBruno(fixture.randomChannelId))
            tryCompare(stream.list, "count", 3, 10000)
            const newest = stream.list.itemAtIndex(2)
            tryVerify(() => findAll(newest, "imageThumbnail", []).some(t => t.status === Image.Ready), 10000)
            verify(stream.list.contentHeight > stream.list.height, "the history must not fit the window")
            tryVerify(() => Math.abs(stream.distanceToBottom()) < 1, 3000)
        }
    }
}
