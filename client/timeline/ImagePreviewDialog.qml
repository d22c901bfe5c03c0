import QtQuick
import Murmela.I18n
import Murmela.Controls
// A full-window preview of one image attachment, from a freshly requested access address.
FocusScope {
    id: dialog
    objectName: "imagePreviewDialog"
    property var timeline
    property var message: null
    property var attachment: null
    property string url: ""
    property bool waiting: false
    readonly property bool isOpen: attachment !== null

    visible: isOpen
    Accessible.role: Accessible.Dialog
    Accessible.name: attachment ? I18n.t("chat.imagePreviewDialogAria", { fileName: attachment.fileName }) : ""

    function open(msg, att) {
        message = msg
        attachment = att
        url = ""
        waiting = true
        timeline.requestAccessUrl(msg.id, att.id)
        forceActiveFocus()
    }
    function close() {
        attachment = null
        message = null
        url = ""
        waiting = false
    }

    Connections {
        target: dialog.isOpen ? dialog.timeline : null
        function onAccessUrlReady(attachmentId, url) {
            if (dialog.attachment && attachmentId === dialog.attachment.id && dialog.waiting) {
                dialog.url = url
                dialog.waiting = false
            }
        }
        function onAccessUrlFailed(attachmentId) {
            if (dialog.attachment && attachmentId === dialog.attachment.id && dialog.waiting) {
                dialog.url = dialog.attachment.url || ""
                dialog.waiting = false
            }
        }
    }

    Keys.onEscapePressed: close()

    Rectangle {
        anchors.fill: parent
        color: Theme.scrimStrong
        // Takes the clicks and the wheel so the page behind cannot scroll.
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.close()
            onWheel: wheel => wheel.accepted = true
        }
    }

    Item {
        id: imageArea
        anchors { fill: parent; margins: 48; bottomMargin: 96 }
        MouseArea { anchors.fill: parent }
        Image {
            id: full
            objectName: "previewImage"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: dialog.url
        }
        Text {
            anchors.centerIn: parent
            visible: dialog.waiting && dialog.url === ""
            text: I18n.t("chat.imageLoading")
            color: Theme.text
        }
    }

    Row {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 32 }
        spacing: 12
        Text {
            id: fileName
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 360)
            elide: Text.ElideMiddle
            text: dialog.attachment ? dialog.attachment.fileName : ""
            color: Theme.text
            HoverHandler { id: nameHover }
            HintToolTip {
                visible: nameHover.hovered
                text: fileName.text
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.attachment ? dialog.timeline.formatSize(dialog.attachment.sizeBytes) : ""
            color: Theme.textMuted
        }
        Loader {
            active: dialog.isOpen
            sourceComponent: SaveButton {
                timeline: dialog.timeline
                messageId: dialog.message.id
                attachment: dialog.attachment
            }
        }
        ActionButton {
            objectName: "previewClose"
            text: I18n.t("chat.imagePreviewClose")
            onClicked: dialog.close()
        }
    }
}
