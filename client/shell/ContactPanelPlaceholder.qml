import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
// Stands in for the contact panel of the home space until that screen exists: friends, a direct
// message on a click, and the new-group dialog.
Panel {
    id: panel
    objectName: "contactPanel"

    ColumnLayout {
        anchors { fill: parent; margins: 14 }
        spacing: 8
        SectionLabel {
            Layout.fillWidth: true
            text: I18n.t("social.conversationPanel.title")
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: FriendsStore.friends
            delegate: Rectangle {
                id: row
                required property string userId
                required property string displayName
                required property string username
                required property var directConversationId
                width: ListView.view.width
                height: 38
                radius: Theme.radiusSmall
                color: mouse.containsMouse ? Theme.hover : "transparent"
                RowLayout {
                    anchors { fill: parent; leftMargin: 6; rightMargin: 6 }
                    spacing: 10
                    Avatar { name: row.displayName !== "" ? row.displayName : row.username; size: 26 }
                    Text {
                        Layout.fillWidth: true
                        text: row.displayName !== "" ? row.displayName : row.username
                        color: Theme.mutedStrong
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: Navigation.openDirectMessage({ userId: row.userId,
                                                              directConversationId: row.directConversationId })
                }
            }
        }
        ActionButton {
            id: createGroup
            objectName: "createGroupButton"
            Layout.fillWidth: true
            kind: "primary"
            text: I18n.t("social.actions.createGroup")
            onClicked: SocialActions.openNewGroupDialog()
        }
    }
}
