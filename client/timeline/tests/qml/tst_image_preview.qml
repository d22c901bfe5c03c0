import QtQuick
import QtTest
import Murmela.Timeline
// Chen's picture in #random: the thumbnail loads from a signed address and opens the full preview.
Item {
    width: 900
    height: 640

    ChannelView {
        id: view
        anchors.fill: parent
        serverId: fixture.serverId
        channelId: fixture.randomChannelId
    }

    TestCase {
        name: "ImagePreview"
        when: windowShown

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

        function test_thumbnailOpensThePreviewAndEscapeClosesIt() {
            let thumbnail = null
            tryVerify(() => (thumbnail = findNamed(view.stream.list, "imageThumbnail")) !== null, 15000)
            tryCompare(thumbnail, "status", Image.Ready, 10000)
            verify(thumbnail.sourceSize.width > 0)

            const dialog = findNamed(view, "imagePreviewDialog")
            verify(!dialog.visible)
            mouseClick(findNamed(view.stream.list, "imageAttachment"))
            tryVerify(() => dialog.visible)
            const full = findNamed(dialog, "previewImage")
            tryCompare(full, "status", Image.Ready, 10000)
            // The decoded picture is the seeded one, not a placeholder.
            compare(full.implicitWidth, 96)
            compare(full.implicitHeight, 64)

            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
        }
    }
}
