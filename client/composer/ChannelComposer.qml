import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Composer
// The composer under a text channel's stream: reply bar, attachments, link preview, command bar, the
// field with its suggestions, and the tool row.
Item {
    id: composer
    objectName: "channelComposer"
    property string serverId: ""
    property string channelId: ""
    // The ChannelView it sits in: dropped files and the edit action of own messages come from there.
    property var channelView: null
    readonly property alias viewModel: viewModel
    readonly property alias field: field
    readonly property alias pollDialog: pollDialog

    implicitHeight: column.implicitHeight + 16
    readonly property string blockedText: viewModel.blockReason === "timedOut"
        ? I18n.t("chat.timedOutNotice", { time: I18n.formatDateTime(viewModel.timedOutUntil) })
        : viewModel.blockReason === "textMuted" ? I18n.t("chat.textMutedNotice") : ""

    ChannelComposerViewModel {
        id: viewModel
        serverId: composer.serverId
        channelId: composer.channelId
        onFocusRequested: Qt.callLater(() => field.focusField())
    }

    Connections {
        target: composer.channelView
        ignoreUnknownSignals: true
        function onFilesDropped(urls) { viewModel.addFileUrls(urls) }
    }

    // Editing an own message: the stream's edit action opens it here, above the composer.
    MessageEditorViewModel {
        id: editViewModel
        serverId: composer.serverId
    }
    Connections {
        target: composer.channelView ? composer.channelView.stream : null
        ignoreUnknownSignals: true
        function onEditRequested(message) {
            editViewModel.begin(message)
            Qt.callLater(() => editField.focusField())
        }
    }
    onChannelIdChanged: if (editViewModel.editing) editViewModel.cancel()

    // What the file picker hands over; every choice adds, so the same file can be chosen again.
    function filesChosen(urls) {
        viewModel.addFileUrls(urls)
        Qt.callLater(() => field.focusField())
    }

    FileDialog {
        id: picker
        fileMode: FileDialog.OpenFiles
        onAccepted: composer.filesChosen(selectedFiles)
    }

    ColumnLayout {
        id: column
        x: 16
        y: 4
        width: parent.width - 32
        spacing: 6

        MentionPopover {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            editor: editViewModel.editing ? editViewModel.editor : viewModel.editor
        }

        Rectangle {
            objectName: "messageEditor"
            visible: editViewModel.editing
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? editColumn.implicitHeight + 16 : 0
            radius: Theme.radius
            color: Theme.surfaceRaised
            border.color: Theme.accent
            ColumnLayout {
                id: editColumn
                x: 8; y: 8
                width: parent.width - 16
                spacing: 4
                Text { text: I18n.t("chat.action.edit"); color: Theme.primary; font.pixelSize: Theme.fontSizeKicker; font.bold: true }
                DraftField {
                    id: editField
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    editor: editViewModel.editor
                    enabled: !editViewModel.saving
                    onSubmitted: editViewModel.save()
                    onCancelled: editViewModel.cancel()
                }
                Text { text: I18n.t("chat.editHint"); color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall }
            }
        }
        SlashPopover {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            editor: viewModel.editor
        }

        Rectangle {
            id: box
            Layout.fillWidth: true
            Layout.preferredHeight: inner.implicitHeight + 16
            radius: Theme.radius
            color: Theme.surfaceRaised
            border.color: field.area.activeFocus ? Theme.focus : Theme.border

            ColumnLayout {
                id: inner
                x: 8; y: 8
                width: parent.width - 16
                spacing: 6

                // Reply bar.
                RowLayout {
                    objectName: "replyBar"
                    visible: viewModel.replyActive
                    Layout.fillWidth: true
                    spacing: 6
                    Text { text: I18n.t("chat.replying"); color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall }
                    Text { objectName: "replyAuthor"; text: viewModel.replyAuthor; color: Theme.text; font.bold: true; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
                    Text {
                        objectName: "replyPreview"
                        Layout.fillWidth: true
                        text: viewModel.replyPreview
                        color: Theme.textMuted
                        elide: Text.ElideRight
                        font.pixelSize: Theme.fontSizeSmall
                        textFormat: Text.PlainText
                    }
                    IconButton {
                        objectName: "clearReply"
                        iconName: "x"
                        iconSize: Theme.iconSizeSmall
                        toolTip: I18n.t("chat.clearReply")
                        onClicked: viewModel.clearReply()
                    }
                }

                // Attachments.
                Flow {
                    objectName: "attachmentList"
                    visible: viewModel.attachments.count > 0
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: viewModel.attachments
                        Rectangle {
                            id: chip
                            required property string attachmentId
                            required property string fileName
                            required property string sizeText
                            required property string status
                            required property string statusText
                            required property string previewUrl
                            objectName: "attachment." + fileName
                            width: 240
                            height: 56
                            radius: Theme.radiusSmall
                            color: Theme.surfaceHighest
                            border.color: status === "error" ? Theme.danger : "transparent"
                            Row {
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Rectangle {
                                    width: 44; height: 44
                                    radius: 4
                                    color: Theme.surfaceLow
                                    clip: true
                                    Image {
                                        anchors.fill: parent
                                        visible: chip.previewUrl !== ""
                                        source: chip.previewUrl
                                        sourceSize: Qt.size(88, 88)
                                        fillMode: Image.PreserveAspectCrop
                                        asynchronous: true
                                    }
                                    Icon { anchors.centerIn: parent; visible: chip.previewUrl === ""; name: "file"; size: 20; color: Theme.textMuted }
                                }
                                Column {
                                    width: 150
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        width: parent.width
                                        text: chip.fileName
                                        color: Theme.text
                                        elide: Text.ElideMiddle
                                        textFormat: Text.PlainText
                                        HoverHandler { id: nameHover }
                                        HintToolTip {
                                            visible: nameHover.hovered
                                            text: chip.fileName
                                        }
                                    }
                                    Text {
                                        objectName: "attachmentStatus"
                                        width: parent.width
                                        text: chip.sizeText + " - " + chip.statusText
                                        color: chip.status === "error" ? Theme.danger : Theme.textMuted
                                        font.pixelSize: Theme.fontSizeSmall
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        textFormat: Text.PlainText
                                    }
                                }
                            }
                            IconButton {
                                objectName: "removeAttachment"
                                anchors { right: parent.right; top: parent.top; margins: 2 }
                                iconName: "x"
                                iconSize: Theme.iconSizeSmall
                                enabled: !viewModel.busy
                                toolTip: I18n.t("chat.removeAttachment")
                                onClicked: viewModel.attachments.remove(chip.attachmentId)
                            }
                        }
                    }
                }

                LinkPreviewCard {
                    objectName: "composerLinkPreview"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    visible: viewModel.linkPreview.visible
                    preview: viewModel.linkPreview.loading ? null : viewModel.linkPreview.preview
                    fallbackUrl: viewModel.linkPreview.url
                    loading: viewModel.linkPreview.loading
                    dismissible: true
                    onDismissed: viewModel.linkPreview.dismiss()
                }

                // The command the slash draft will run.
                Column {
                    objectName: "commandBar"
                    visible: viewModel.editor.resolvedCommand.id !== undefined
                    Layout.fillWidth: true
                    Row {
                        spacing: 8
                        Text { text: viewModel.editor.resolvedCommand.botDisplayName || ""; color: Theme.text; font.bold: true; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
                        Text { text: viewModel.editor.resolvedCommand.syntax || ""; color: Theme.primary; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
                    }
                    Text { text: viewModel.editor.resolvedCommand.description || ""; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    IconButton {
                        objectName: "attachButton"
                        iconName: "plus"
                        enabled: viewModel.canAttach
                        toolTip: I18n.t("chat.attachFile")
                        onClicked: picker.open()
                    }
                    DraftField {
                        id: field
                        objectName: "composerField"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        editor: viewModel.editor
                        enabled: !viewModel.busy && !viewModel.blocked
                        placeholderText: viewModel.blocked ? composer.blockedText
                                                       : I18n.t("chat.placeholder", { channel: viewModel.channelName })
                        pasteHandler: () => viewModel.pasteFiles()
                        onSubmitted: viewModel.send()
                    }
                    IconButton {
                        objectName: "pollButton"
                        iconName: "chart-no-axes-column"
                        enabled: !viewModel.busy && !viewModel.blocked && viewModel.attachments.count === 0
                        toolTip: I18n.t("chat.poll.composer.openButton")
                        onClicked: pollDialog.open()
                    }
                    IconButton {
                        objectName: "voiceButton"
                        visible: !viewModel.recorder.recording
                        iconName: "mic"
                        enabled: viewModel.canAttach
                        toolTip: I18n.t("chat.voiceMessage.start")
                        onClicked: viewModel.recorder.start()
                    }
                    IconButton {
                        objectName: "voiceStop"
                        visible: viewModel.recorder.recording
                        iconName: "circle-stop"
                        iconColor: Theme.danger
                        activeColor: Theme.dangerHover
                        toolTip: I18n.t("chat.voiceMessage.stop")
                        onClicked: viewModel.recorder.stop()
                    }
                    Text {
                        objectName: "voiceElapsed"
                        visible: viewModel.recorder.recording
                        text: viewModel.recorder.elapsedText
                        color: Theme.danger
                    }
                    IconButton {
                        objectName: "voiceCancel"
                        visible: viewModel.recorder.recording
                        iconName: "x"
                        toolTip: I18n.t("common.cancel")
                        onClicked: viewModel.recorder.cancel()
                    }
                    IconButton {
                        objectName: "gifButton"
                        iconName: "image-play"
                        enabled: !viewModel.busy
                        toolTip: I18n.t("chat.addGif")
                    }
                    IconButton {
                        objectName: "emojiButton"
                        iconName: "smile"
                        enabled: !viewModel.busy
                        toolTip: I18n.t("chat.emoji")
                    }
                    ActionButton {
                        objectName: "sendButton"
                        kind: "primary"
                        iconName: "send-horizontal"
                        // In a narrow window the field keeps the room.
                        iconOnly: composer.width < 560
                        text: viewModel.busy ? I18n.t("chat.sending") : I18n.t("chat.send")
                        enabled: viewModel.canSend
                        onClicked: viewModel.send()
                    }
                }
            }
        }

        // Shown under the box as well: a disabled field that still holds a draft hides its placeholder.
        Text {
            objectName: "blockedNotice"
            visible: viewModel.blocked
            Layout.fillWidth: true
            text: composer.blockedText
            color: Theme.danger
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "slowmodeNotice"
            visible: viewModel.slowmodeRemaining > 0
            text: I18n.t("errors.api.messages.slowmode_rate_limited", { retryAfterSeconds: viewModel.slowmodeRemaining })
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
    }

    PollDialog {
        id: pollDialog
        channelId: composer.channelId
    }
}
