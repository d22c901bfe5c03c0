import QtQuick
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
// One message: divider, author line, pins/reply/forward lines, content with pills and links, the poll,
// the link preview, attachments, the reaction tray and the hover actions. The poll card and the tray come
// from the stream's slots.
Item {
    id: row
    objectName: "messageRow:" + model.id

    required property var model
    required property int index
    required property var timeline
    required property var stream

    readonly property string messageId: model.id
    readonly property var marks: timeline ? (timeline.marksRevision, timeline.rowMarks(index)) : ({})
    readonly property bool header: marks.header === true
    readonly property bool unreadRecent: marks.unreadRecent === true
    readonly property bool divider: marks.divider === true
    readonly property bool own: marks.own === true
    readonly property bool highlighted: MessageStore.highlightedMessageId === model.id
    readonly property bool deleted: model.isDeleted
    readonly property string trimmedContent: (model.content || "").trim()
    // The actions reach over the row above: the pointer on them must keep them.
    readonly property bool hovered: hover.hovered || (actions.item !== null && actions.item.pointerInside)
    readonly property var attachments: model.attachments || []
    readonly property bool hasReactions: (model.reactions || []).length > 0
    // The tray is built for rows with reactions, and for others once their picker is asked for.
    property bool pickerWanted: false
    function openPicker() {
        pickerWanted = true
        if (trayLoader.item)
            trayLoader.item.openPicker()
    }
    // Built on demand: a bound object would be made for every row created while scrolling.
    function message() {
        return { id: model.id, channelId: model.channelId, authorId: model.authorId,
                 authorDisplayName: model.authorDisplayName, content: model.content,
                 pinnedAt: model.pinnedAt, isDeleted: model.isDeleted }
    }

    implicitHeight: body.implicitHeight + (divider ? dividerLine.height : 0) + (header ? 10 : 2)
    height: implicitHeight
    // Above its neighbours while its actions are out: recycled rows stack in creation order.
    z: actions.active ? 2 : 1

    // Read out as "author: text", with mentions as names rather than tokens.
    Accessible.role: Accessible.ListItem
    Accessible.name: (model.authorDisplayName || "") + ": "
                     + (row.deleted ? I18n.t("chat.deletedMessage")
                                    : timeline ? (timeline.contentRevision, timeline.plainText(model.content)) : "")

    HoverHandler {
        id: hover
        onHoveredChanged: if (!hovered) actionsLinger.restart()
    }
    // Moving onto the part of the actions that lies over the row above leaves this row first: the
    // actions wait a moment so that the pointer can arrive on them.
    Timer { id: actionsLinger; interval: 150 }
    // A recycled row must not carry the previous message's selection.
    ListView.onReused: {
        contentText.deselect()
        pickerWanted = false
    }

    Item {
        id: dividerLine
        objectName: "unreadDivider"
        visible: row.divider
        width: parent.width
        height: visible ? 24 : 0
        Rectangle { anchors { left: parent.left; right: label.left; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 8 } height: 1; color: Theme.danger }
        Text {
            id: label
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: I18n.t("chat.unreadDivider")
            color: Theme.danger
            font.pixelSize: Theme.fontSizeSmall
            font.bold: true
        }
    }

    Rectangle {
        anchors { fill: parent; topMargin: dividerLine.height }
        color: row.highlighted ? Theme.highlightSurface : (row.hovered ? Theme.hover : "transparent")
        Rectangle {
            visible: row.unreadRecent
            width: 3
            height: parent.height
            color: Theme.accent
        }
    }

    Item {
        id: avatarColumn
        x: 16
        y: dividerLine.height + (row.header ? 8 : 2)
        width: 40
        height: 40
        Loader {
            active: row.header
            sourceComponent: Rectangle {
                width: 40
                height: 40
                radius: 20
                color: Theme.surfaceRaised
                Image {
                    id: avatarImage
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: model.authorAvatarUrl || ""
                    asynchronous: true
                    sourceSize: Qt.size(80, 80)
                    fillMode: Image.PreserveAspectCrop
                }
                Text {
                    anchors.centerIn: parent
                    visible: !avatarImage.visible
                    text: (model.authorDisplayName || "?").charAt(0).toUpperCase()
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: mouse => row.authorClicked(parent, mouse)
                }
            }
        }
        Text {
            visible: !row.header && row.hovered
            anchors { right: parent.right; top: parent.top; topMargin: 2 }
            text: I18n.formatTime(model.createdAt)
            color: Theme.textMuted
            font.pixelSize: 10
        }
    }

    function authorClicked(anchor, mouse) {
        if (mouse.button === Qt.RightButton)
            stream.memberMenuRequested(model.authorId, anchor.mapToItem(null, mouse.x, mouse.y))
        else if (timeline.serverId !== "")
            stream.memberPopoutRequested(model.authorId, anchor, "message-author")
    }

    Column {
        id: body
        x: 68
        y: dividerLine.height + (row.header ? 8 : 2)
        width: row.width - x - 16
        spacing: 4

        Row {
            visible: row.header
            spacing: 8
            Text {
                objectName: "authorName"
                text: model.authorDisplayName
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.fontSize
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: mouse => row.authorClicked(parent, mouse)
                }
            }
            Text {
                anchors.baseline: parent.children[0].baseline
                text: I18n.formatTime(model.createdAt)
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        Row {
            visible: !!model.pinnedAt
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "pin"
                size: Theme.iconSizeSmall - 2
                color: Theme.textMuted
            }
            Text {
                text: parent.visible ? I18n.t("chat.pinnedBadge") : ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        Row {
            visible: !!model.replyTo
            width: parent.width
            spacing: 4
            Icon {
                id: replyMark
                anchors.verticalCenter: parent.verticalCenter
                name: "reply"
                size: Theme.iconSizeSmall - 2
                color: Theme.textMuted
            }
            Text {
                objectName: "replyLine"
                width: parent.width - replyMark.width - parent.spacing
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                text: model.replyTo && timeline ? model.replyTo.authorDisplayName + "  "
                                      + (timeline.contentRevision, timeline.replyPreview(model.replyTo)) : ""
            }
        }

        Text {
            visible: !!model.forwardedFrom
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            text: model.forwardedFrom ? I18n.t("chat.forward.banner", { channel: model.forwardedFrom.channelName,
                                                                        author: model.forwardedFrom.authorDisplayName }) : ""
        }

        TextEdit {
            id: contentText
            objectName: "messageContent"
            visible: row.trimmedContent !== ""
            width: parent.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.RichText
            color: Theme.text
            selectionColor: Theme.textSelection
            selectedTextColor: Theme.text
            font.pixelSize: Theme.fontSize
            font.family: Theme.fontFamily
            // TextEdit has no link colour of its own: the timeline styles each anchor from the theme.
            text: visible && timeline ? (timeline.contentRevision, timeline.contentHtml(model.content))
                            + (model.editedAt ? " <a href=\"history:\" style=\"color:" + Theme.muted + "; text-decoration:none; font-size:11px\">("
                                                + I18n.t("chat.edited") + ")</a>" : "") : ""
            onLinkActivated: link => {
                if (link === "history:")
                    stream.historyRequested(row.message())
                else if (link.startsWith("mention:"))
                    stream.memberPopoutRequested(link.substring(8), contentText, "message-mention")
                else
                    timeline.openLink(link)
            }
            HoverHandler {
                cursorShape: contentText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
            }
        }

        Loader {
            id: pollLoader
            objectName: "pollSlot"
            active: !!model.poll && !row.deleted && row.stream.pollCard !== null
            width: Math.min(parent.width, 460)
            sourceComponent: row.stream.pollCard
            onLoaded: {
                item.channelId = Qt.binding(() => row.model.channelId)
                item.messageId = Qt.binding(() => row.messageId)
                item.poll = Qt.binding(() => row.model.poll || ({}))
            }
        }

        Loader {
            active: !!model.linkPreview
            width: Math.min(parent.width, 420)
            sourceComponent: LinkPreviewCard {
                timeline: row.timeline
                preview: model.linkPreview
            }
        }

        Column {
            visible: row.attachments.length > 0
            width: parent.width
            spacing: 6
            Accessible.name: I18n.t("chat.attachmentsAria")
            Repeater {
                model: row.deleted ? [] : row.attachments
                delegate: AttachmentView {
                    required property var modelData
                    attachment: modelData
                    messageId: row.messageId
                    timeline: row.timeline
                    onPreviewRequested: row.stream.imagePreviewRequested(row.message(), modelData)
                }
            }
        }

        Loader {
            id: trayLoader
            objectName: "traySlot"
            active: !row.deleted && row.stream.reactionTray !== null && (row.hasReactions || row.pickerWanted)
            width: parent.width
            sourceComponent: row.stream.reactionTray
            onLoaded: {
                item.scope = "channel"
                item.serverId = Qt.binding(() => row.timeline ? row.timeline.serverId : "")
                item.channelId = Qt.binding(() => row.model.channelId)
                item.messageId = Qt.binding(() => row.messageId)
                item.reactions = Qt.binding(() => row.model.reactions || [])
                if (row.pickerWanted)
                    item.openPicker()
            }
        }
    }

    // Built only for the row under the pointer: seven buttons per row would dominate scrolling.
    Loader {
        id: actions
        active: row.hovered || actionsLinger.running
        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: dividerLine.height - 12 }
        z: 2
        sourceComponent: Row {
            objectName: "hoverActions"
            readonly property bool pointerInside: actionsHover.hovered
            spacing: 2
            HoverHandler { id: actionsHover }
            RowAction { objectName: "action.reply"; text: I18n.t("chat.action.reply"); onClicked: timeline.replyTo(row.messageId) }
            RowAction {
                objectName: "action.pin"
                visible: timeline !== null && timeline.canManageMessages
                enabled: timeline !== null && timeline.pinBusyIds.indexOf(row.messageId) < 0
                text: row.model.pinnedAt ? I18n.t("chat.action.unpin") : I18n.t("chat.action.pin")
                onClicked: timeline.togglePin(row.messageId)
            }
            RowAction { objectName: "action.react"; visible: timeline !== null && timeline.canReact && !row.deleted; text: I18n.t("chat.action.react"); onClicked: row.openPicker() }
            RowAction { objectName: "action.forward"; visible: !row.deleted; text: I18n.t("chat.action.forward"); onClicked: stream.forwardRequested(row.message()) }
            RowAction { objectName: "action.report"; visible: !row.own && !row.deleted; text: I18n.t("chat.action.report"); onClicked: stream.reportRequested(row.message()) }
            RowAction { objectName: "action.edit"; visible: row.own; text: I18n.t("chat.action.edit"); onClicked: stream.editRequested(row.message()) }
            RowAction { objectName: "action.delete"; visible: row.own; text: I18n.t("chat.action.delete"); onClicked: stream.confirmDelete(row.messageId) }
        }
    }

    // Sized to the label: seven of them sit in one strip over the row's corner.
    component RowAction: ActionButton {
        padding: 4
        horizontalPadding: 8
        font.pixelSize: Theme.fontSizeKicker
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
    }
}
