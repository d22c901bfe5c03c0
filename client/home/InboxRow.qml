import QtQuick
import QtQuick.Layouts
import Murmela.Controls
// One inbox entry: avatar, title and time, kind and voice, the last message and the unread count.
Rectangle {
    id: row
    required property string key
    required property bool draft
    required property string conversationId
    required property string title
    required property string avatarLetters
    required property string avatarUrl
    required property string time
    required property string kindLabel
    required property int voiceCount
    required property string voiceLabel
    required property int unread
    required property string preview
    required property bool group
    required property bool selected
    signal activated(string conversationId)

    objectName: "inboxEntry-" + title
    implicitHeight: content.implicitHeight + 16
    radius: Theme.radius
    color: selected ? Theme.selection : mouse.containsMouse ? Theme.hover : "transparent"
    border.color: activeFocus ? Theme.focus : "transparent"
    activeFocusOnTab: !draft
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + kindLabel + (unread > 0 ? ", " + unread : "") + ", " + preview
    Accessible.selected: selected
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()

    function activate() {
        if (!draft)
            row.activated(conversationId)
    }

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
        spacing: 10
        InboxAvatar {
            Layout.alignment: Qt.AlignTop
            letters: row.avatarLetters
            source: row.avatarUrl
            group: row.group
            size: 36
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSize
                    font.bold: row.unread > 0 || row.selected
                    elide: Text.ElideRight
                }
                Text {
                    visible: text !== ""
                    text: row.time
                    color: Theme.muted
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    text: row.kindLabel
                    color: row.draft ? Theme.primary : Theme.mutedStrong
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                }
                Text {
                    objectName: "inboxVoice"
                    visible: row.voiceCount > 0
                    text: row.voiceLabel
                    color: Theme.success
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    font.bold: true
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "inboxUnread"
                    visible: row.unread > 0
                    implicitWidth: Math.max(18, badge.implicitWidth + 10)
                    implicitHeight: 18
                    radius: 9
                    color: Theme.alert
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: String(row.unread)
                        color: Theme.textOnAlert
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSizeSmall
                        font.bold: true
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: row.preview
                textFormat: Text.PlainText
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: row.draft ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: row.activate()
    }
}
