import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Home
// The conversation's text field: Enter sends, Shift+Enter breaks the line. The attach, GIF and emoji
// buttons are there but do nothing yet.
Item {
    id: composer
    objectName: "conversationComposer"
    property string conversationId: ""
    readonly property alias model: composerModel
    implicitHeight: column.implicitHeight + 16

    ConversationComposerViewModel {
        id: composerModel
        conversationId: composer.conversationId
        onTextChanged: if (field.text !== text) field.text = text
    }

    function focusField() { field.forceActiveFocus() }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
        spacing: 6

        LinkPreviewCard {
            Layout.fillWidth: true
            visible: composerModel.linkPreview.visible
            preview: composerModel.linkPreview.visible && !composerModel.linkPreview.loading ? composerModel.linkPreview.preview : null
            fallbackUrl: composerModel.linkPreview.url
            loading: composerModel.linkPreview.loading
            dismissible: true
            onDismissed: composerModel.linkPreview.dismiss()
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: row.implicitHeight + 12
            radius: Theme.radius
            color: Theme.surfaceLow
            border.color: field.activeFocus ? Theme.focus : Theme.ghostLine
            border.width: field.activeFocus ? Theme.focusRingWidth : 1

            RowLayout {
                id: row
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 6 }
                spacing: 4
                IconButton {
                    objectName: "composerAttach"
                    iconName: "plus"
                    enabled: false
                    toolTip: I18n.t("social.friendsCenter.attachOptionsAria")
                }
                Flickable {
                    id: scroller
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(field.implicitHeight, 160)
                    contentHeight: field.implicitHeight
                    contentWidth: width
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    TextEdit {
                        id: field
                        objectName: "conversationComposerField"
                        width: scroller.width
                        topPadding: 8
                        bottomPadding: 8
                        leftPadding: 4
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: Theme.text
                        selectionColor: Theme.textSelection
                        selectedTextColor: Theme.text
                        selectByMouse: true
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        activeFocusOnTab: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: composerModel.placeholder
                        onTextChanged: composerModel.text = text
                        onCursorRectangleChanged: {
                            if (cursorRectangle.y < scroller.contentY)
                                scroller.contentY = cursorRectangle.y
                            else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                                scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
                        }
                        Keys.onPressed: event => {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !(event.modifiers & Qt.ShiftModifier)) {
                                event.accepted = true
                                composerModel.send()
                            }
                        }
                        Text {
                            x: field.leftPadding
                            y: field.topPadding
                            width: field.width - field.leftPadding
                            visible: field.length === 0 && field.preeditText === ""
                            text: composerModel.placeholder
                            color: Theme.muted
                            font: field.font
                            elide: Text.ElideRight
                        }
                    }
                }
                IconButton {
                    objectName: "composerGif"
                    iconName: "image-play"
                    enabled: false
                    toolTip: I18n.t("chat.addGif")
                }
                IconButton {
                    objectName: "composerEmoji"
                    iconName: "smile"
                    enabled: false
                    toolTip: I18n.t("chat.emoji")
                }
                ActionButton {
                    objectName: "conversationSend"
                    iconName: "send-horizontal"
                    iconOnly: true
                    text: I18n.t("chat.send")
                    kind: "primary"
                    enabled: composerModel.canSend
                    Accessible.name: text
                    onClicked: composerModel.send()
                }
            }
        }
    }
}
