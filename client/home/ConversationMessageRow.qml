import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Home
// One conversation message: avatar, author, time, the reply it answers, then an invite card or the text
// with its link preview, and the reaction tray when the view has one.
Item {
    id: row
    required property ConversationViewModel conversation
    required property Component inviteCard
    required property Component reactionTray
    // The row's roles; "id" cannot be a property name of its own.
    required property var model
    readonly property string messageId: model.id
    readonly property string authorId: model.authorId
    readonly property string authorDisplayName: model.authorDisplayName
    readonly property var authorAvatarUrl: model.authorAvatarUrl
    readonly property string content: model.content || ""
    readonly property string createdAt: model.createdAt
    readonly property var editedAt: model.editedAt
    readonly property bool isDeleted: model.isDeleted
    readonly property var replyTo: model.replyTo
    readonly property var linkPreview: model.linkPreview
    readonly property var reactions: model.reactions
    signal reportRequested(string messageId)

    readonly property bool own: authorId === conversation.currentUserId
    readonly property string inviteCode: isDeleted ? "" : conversation.inviteCodeOf(content)
    objectName: "conversationMessage-" + messageId
    Accessible.role: Accessible.ListItem
    Accessible.name: authorDisplayName + ": " + (isDeleted ? I18n.t("chat.deletedMessage") : content)
    width: parent ? parent.width : 0
    implicitHeight: layout.implicitHeight + 12

    HoverHandler { id: hover }
    Rectangle { anchors.fill: parent; radius: Theme.radiusSmall; color: hover.hovered ? Theme.hover : "transparent" }

    RowLayout {
        id: layout
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6; leftMargin: 12; rightMargin: 12 }
        spacing: 10

        Avatar {
            Layout.alignment: Qt.AlignTop
            size: 34
            name: row.authorDisplayName
            source: row.authorAvatarUrl || ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "messageAuthor"
                    text: row.authorDisplayName
                    color: Theme.text
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                    textFormat: Text.PlainText
                }
                Text {
                    text: row.conversation.timeText(row.createdAt)
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
                Text {
                    visible: !!row.editedAt && !row.isDeleted
                    text: "(" + I18n.t("chat.edited") + ")"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
                Item { Layout.fillWidth: true }
                ActionButton {
                    objectName: "messageReport"
                    visible: !row.own && !row.isDeleted
                    opacity: hover.hovered || activeFocus ? 1 : 0.55
                    kind: "ghost"
                    text: I18n.t("chat.action.report")
                    Accessible.name: text
                    onClicked: row.reportRequested(row.messageId)
                }
            }
            Text {
                objectName: "messageReply"
                Layout.fillWidth: true
                visible: !!row.replyTo
                text: row.replyTo ? "↪ " + row.replyTo.authorDisplayName + ": " + row.conversation.replyText(row.replyTo) : ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                visible: row.isDeleted
                text: I18n.t("chat.deletedMessage")
                color: Theme.textMuted
                font.italic: true
            }
            Loader {
                id: inviteLoader
                objectName: "messageInvite"
                Layout.fillWidth: true
                visible: row.inviteCode !== ""
                active: visible
                sourceComponent: row.inviteCard !== null ? row.inviteCard : inviteCodeText
                Binding { target: inviteLoader.item; property: "code"; value: row.inviteCode; when: inviteLoader.item !== null }
            }
            TextEdit {
                id: contentText
                objectName: "messageContent"
                Layout.fillWidth: true
                visible: !row.isDeleted && row.inviteCode === "" && row.content.trim() !== ""
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                color: Theme.text
                selectionColor: Theme.textSelection
                selectedTextColor: Theme.text
                font.pixelSize: Theme.fontSize
                font.family: Theme.fontFamily
                text: visible ? row.conversation.contentHtml(row.content) : ""
                onLinkActivated: link => row.conversation.openLink(link)
                HoverHandler { cursorShape: contentText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor }
            }
            LinkPreviewCard {
                Layout.fillWidth: true
                Layout.maximumWidth: 460
                visible: !row.isDeleted && row.inviteCode === "" && !!row.linkPreview
                timeline: row.conversation
                preview: row.linkPreview || null
            }
            Loader {
                id: trayLoader
                Layout.fillWidth: true
                active: row.reactionTray !== null && !row.isDeleted && row.conversation.conversationId !== ""
                sourceComponent: row.reactionTray
                onLoaded: {
                    if ("conversationId" in item)
                        item.conversationId = Qt.binding(() => row.conversation.conversationId)
                    if ("messageId" in item)
                        item.messageId = Qt.binding(() => row.messageId)
                    if ("reactions" in item)
                        item.reactions = Qt.binding(() => row.reactions)
                }
            }
        }
    }

    // Until the invite card exists the code is shown as it is.
    Component {
        id: inviteCodeText
        Text {
            property string code
            text: code
            color: Theme.text
            textFormat: Text.PlainText
        }
    }
}
