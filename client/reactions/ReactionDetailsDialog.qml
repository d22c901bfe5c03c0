import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Reactions
// Who reacted with one reaction of a tray; the user's own reaction and, for those who may manage
// reactions, everyone's can be removed here, or all reactions cleared.
DialogCard {
    id: dialog
    objectName: "reactionDetailsDialog"
    required property ReactionTrayViewModel tray
    readonly property var selected: tray.selectedReaction

    title: selected.name || ""
    body: selected.subtitle || ""
    Component.onCompleted: open()
    onClosed: tray.closeDetails()

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: Theme.radius
            color: Theme.surfaceHigh
            EmojiGlyph {
                anchors.centerIn: parent
                emoji: dialog.selected.emoji || ""
                imageUrl: dialog.selected.imageUrl || ""
                name: dialog.selected.name || ""
                size: 26
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: dialog.selected.kind === "custom" || (dialog.selected.emoji || "") !== ""
                      ? dialog.selected.name : I18n.t("chat.reaction.emojiFallback")
                textFormat: Text.PlainText
                color: Theme.text
                font.bold: true
            }
            Text {
                objectName: "reactionDetailsCount"
                text: I18n.t("chat.reaction.count", { count: I18n.formatNumber(dialog.selected.count || 0) })
                color: Theme.muted
                font.pixelSize: Theme.fontSizeSmall
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8
        ActionButton {
            objectName: "reactionRemoveOwn"
            visible: dialog.selected.mine === true
            enabled: dialog.selected.busy !== true
            text: I18n.t("chat.reaction.removeOwn")
            onClicked: dialog.tray.removeOwn()
        }
        ActionButton {
            objectName: "reactionClearAll"
            visible: dialog.tray.clearAllVisible
            kind: "danger"
            text: I18n.t("chat.reaction.clearAll")
            onClicked: dialog.tray.clearAllReactions()
        }
    }

    SectionLabel { text: I18n.t("chat.reaction.usersTitle") }
    Text {
        objectName: "reactionDetailsState"
        Layout.fillWidth: true
        visible: text !== ""
        text: dialog.tray.detailsLoading ? I18n.t("chat.reaction.usersLoading")
            : dialog.tray.detailsError !== "" ? dialog.tray.detailsError
            : dialog.tray.detailUsers.length === 0 ? I18n.t("chat.reaction.usersEmpty") : ""
        color: dialog.tray.detailsError !== "" && !dialog.tray.detailsLoading ? Theme.danger : Theme.muted
        wrapMode: Text.Wrap
    }
    ListView {
        objectName: "reactionUsers"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 280)
        visible: !dialog.tray.detailsLoading && count > 0
        clip: true
        spacing: 4
        model: dialog.tray.detailUsers
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            required property var modelData
            objectName: "reactionUser:" + modelData.userId
            width: ListView.view.width
            height: 44
            radius: Theme.radiusSmall
            color: modelData.isCurrentUser ? Theme.mentionSurface : "transparent"
            RowLayout {
                anchors { fill: parent; leftMargin: 8; rightMargin: 6 }
                spacing: 10
                Avatar {
                    size: 30
                    name: modelData.displayName
                    source: modelData.avatarUrl
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: modelData.displayName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.bold: modelData.isCurrentUser
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "@" + modelData.username
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.muted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
                ActionButton {
                    objectName: "reactionRemoveUser:" + modelData.userId
                    visible: modelData.removable
                    kind: "ghost"
                    text: I18n.t("chat.reaction.remove")
                    Accessible.name: text + " " + modelData.displayName
                    onClicked: dialog.tray.removeUserReaction(modelData.userId)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        ActionButton {
            objectName: "reactionDetailsClose"
            text: I18n.t("common.close")
            onClicked: dialog.close()
        }
    }
}
