import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
// Stands in for the conversation list of the home space until that screen exists.
Panel {
    id: panel
    objectName: "conversationList"

    ColumnLayout {
        anchors { fill: parent; margins: 14 }
        spacing: 8
        SectionLabel {
            Layout.fillWidth: true
            text: I18n.t("social.inbox.title")
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: ConversationStore.summaries
            delegate: Rectangle {
                id: row
                required property string id
                required property string type
                readonly property bool selected: WorkspaceStore.selectedConversationId === id
                readonly property string title: ConversationStore.summaries.count, Navigation.conversationTitle(id)
                width: ListView.view.width
                height: 40
                radius: Theme.radiusSmall
                color: selected ? Theme.selection : mouse.containsMouse ? Theme.hover : "transparent"
                RowLayout {
                    anchors { fill: parent; leftMargin: 6; rightMargin: 6 }
                    spacing: 10
                    Avatar { name: row.title; size: 28 }
                    Text {
                        Layout.fillWidth: true
                        text: row.title
                        color: row.selected ? Theme.text : Theme.mutedStrong
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: WorkspaceStore.selectConversation(row.id)
                }
            }
        }
    }
}
