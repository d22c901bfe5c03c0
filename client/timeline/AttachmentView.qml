import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import Murmela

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

    // Only audio attachments get a player; it loads nothing until asked to play.
    Loader {
        id: audioBox
        active: view.audio
        width: Math.min(view.width, 360)
        height: active ? 48 : 0
        sourceComponent: Rectangle {
            objectName: "audioAttachment"
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.border
            MediaPlayer {
                id: player
                audioOutput: AudioOutput {}
            }
            Row {
                anchors { fill: parent; margins: 8 }
                spacing: 8
                Button {
                    objectName: "audioPlay"
                    text: player.playbackState === MediaPlayer.PlayingState ? "❚❚" : "▶"
                    onClicked: {
                        if (player.source.toString() === "")
                            player.source = view.attachment.url
                        if (player.playbackState === MediaPlayer.PlayingState)
                            player.pause()
                        else
                            player.play()
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 120
                    elide: Text.ElideMiddle
                    text: view.attachment.fileName + "  " + view.sizeText
                    color: Theme.text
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
        Text { x: 10; anchors.verticalCenter: parent.verticalCenter; text: "📄"; font.pixelSize: 20 }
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
