import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import Murmela.I18n
import Murmela.Controls
// One attachment of a message: an audio player, an image thumbnail that opens the preview, or a file
// with its save button.
Item {
    id: view
    required property var attachment
    required property string messageId
    required property var timeline

    signal previewRequested()

    readonly property bool audio: (attachment.contentType || "").startsWith("audio/")
    readonly property bool image: !audio && attachment.isImage === true
    readonly property bool saving: timeline !== null && timeline.savingAttachmentIds.indexOf(attachment.id) >= 0
    readonly property string sizeText: timeline ? timeline.formatSize(attachment.sizeBytes) : ""
    // The stored address first; a fresh access address replaces it once it arrives.
    property string imageUrl: attachment.url || ""

    width: parent ? parent.width : 300
    implicitHeight: audio ? audioBox.height : image ? imageButton.height : fileBox.height
    height: implicitHeight

    Component.onCompleted: if (image) timeline.requestAccessUrl(messageId, attachment.id)
    Connections {
        target: view.image ? view.timeline : null
        function onAccessUrlReady(attachmentId, url) {
            if (attachmentId === view.attachment.id)
                view.imageUrl = url
        }
    }

    // Only audio attachments get a player; it loads nothing until asked to play, and then plays from a
    // fresh access address (the stored one may have expired while the stream stayed open).
    Loader {
        id: audioBox
        active: view.audio
        width: Math.min(view.width, 360)
        height: active ? 56 : 0
        sourceComponent: Rectangle {
            id: audioPlayer
            objectName: "audioAttachment"
            readonly property alias player: player
            readonly property bool playing: player.playbackState === MediaPlayer.PlayingState
            property bool waitingForUrl: false
            property bool accessFailed: false
            readonly property bool failed: accessFailed || player.error !== MediaPlayer.NoError
            radius: Theme.radius
            color: Theme.surface
            border.color: failed ? Theme.danger : Theme.border

            function clock(ms) {
                const seconds = Math.floor(Math.max(0, ms) / 1000)
                return Math.floor(seconds / 60) + ":" + String(seconds % 60).padStart(2, "0")
            }
            function play(url) {
                player.source = url
                player.play()
            }

            MediaPlayer {
                id: player
                audioOutput: AudioOutput {}
                onErrorOccurred: (error, errorString) => console.info("[app] voice message playback failed:", errorString)
            }
            Connections {
                target: audioPlayer.waitingForUrl ? view.timeline : null
                function onAccessUrlReady(attachmentId, url) {
                    if (attachmentId !== view.attachment.id)
                        return
                    audioPlayer.waitingForUrl = false
                    audioPlayer.play(url)
                }
                function onAccessUrlFailed(attachmentId) {
                    if (attachmentId !== view.attachment.id)
                        return
                    audioPlayer.waitingForUrl = false
                    audioPlayer.accessFailed = true
                }
            }
            Row {
                anchors { fill: parent; margins: 8 }
                spacing: 8
                IconButton {
                    objectName: "audioPlay"
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: audioPlayer.playing ? "pause" : "play"
                    iconSize: 20
                    enabled: !audioPlayer.failed && !audioPlayer.waitingForUrl
                    toolTip: view.attachment.fileName
                    onClicked: {
                        if (audioPlayer.playing) {
                            player.pause()
                        } else if (player.source.toString() !== "") {
                            player.play()
                        } else if (view.timeline) {
                            audioPlayer.waitingForUrl = true
                            view.timeline.requestAccessUrl(view.messageId, view.attachment.id)
                        } else {
                            audioPlayer.play(view.attachment.url)
                        }
                    }
                }
                Column {
                    width: parent.width - 48
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        width: parent.width
                        elide: Text.ElideMiddle
                        text: view.attachment.fileName + "  " + view.sizeText
                        color: Theme.text
                        textFormat: Text.PlainText
                    }
                    Rectangle {
                        objectName: "audioProgress"
                        width: parent.width
                        height: 3
                        radius: 1
                        color: Theme.border
                        Rectangle {
                            height: parent.height
                            radius: 1
                            color: Theme.accent
                            width: player.duration > 0 ? parent.width * Math.min(1, player.position / player.duration) : 0
                        }
                    }
                    Text {
                        objectName: "audioTime"
                        width: parent.width
                        elide: Text.ElideRight
                        text: audioPlayer.failed ? I18n.t("chat.voiceMessage.playbackFailed")
                            : audioPlayer.clock(player.position) + " / "
                              + (player.duration > 0 ? audioPlayer.clock(player.duration) : "-:--")
                        color: audioPlayer.failed ? Theme.danger : Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }
        }
    }

    AbstractButton {
        id: imageButton
        objectName: "imageAttachment"
        visible: view.image
        width: Math.min(view.width, 320)
        height: visible ? thumb.height + caption.height + 8 : 0
        Accessible.name: I18n.t("chat.imagePreviewButtonAria", { fileName: view.attachment.fileName })
        onClicked: view.previewRequested()
        Rectangle {
            anchors.fill: parent
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.border
            FocusRing { control: imageButton; controlRadius: Theme.radius }
        }
        Image {
            id: thumb
            objectName: "imageThumbnail"
            x: 4
            y: 4
            width: parent.width - 8
            height: 180
            fillMode: Image.PreserveAspectFit
            // Decoded off the UI thread at thumbnail size; Qt's pixmap cache keeps a bounded number of them.
            asynchronous: true
            cache: true
            sourceSize: Qt.size(640, 360)
            source: view.image ? view.imageUrl : ""
            BusyIndicator {
                anchors.centerIn: parent
                running: thumb.status === Image.Loading
                visible: running
            }
        }
        Text {
            id: caption
            anchors { top: thumb.bottom; left: parent.left; right: parent.right; margins: 4 }
            elide: Text.ElideMiddle
            text: view.attachment.fileName + " · " + view.sizeText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
    }

    Rectangle {
        id: fileBox
        objectName: "fileAttachment"
        visible: !view.audio && !view.image
        width: Math.min(view.width, 360)
        height: visible ? 52 : 0
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border
        Icon { x: 12; anchors.verticalCenter: parent.verticalCenter; name: "file"; size: 20; color: Theme.textMuted }
        Column {
            x: 42
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - saveButton.width - 16
            Text { width: parent.width; elide: Text.ElideMiddle; text: view.attachment.fileName; color: Theme.text }
            Text { text: view.sizeText; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall }
        }
        SaveButton {
            id: saveButton
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            timeline: view.timeline
            messageId: view.messageId
            attachment: view.attachment
        }
    }
}
