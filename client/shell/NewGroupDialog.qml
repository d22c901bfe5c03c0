import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
// Creates a group conversation with accepted friends; the name may stay empty.
Rectangle {
    id: overlay
    objectName: "newGroupDialog"
    visible: SocialActions.newGroupDialogOpen
    color: Theme.scrim
    property var chosen: ({})

    onVisibleChanged: {
        if (visible) {
            chosen = ({})
            nameField.text = ""
        }
    }
    function chosenIds() { return Object.keys(chosen).filter(id => chosen[id]) }

    MouseArea {
        anchors.fill: parent
        onClicked: if (!SocialActions.creatingGroup) SocialActions.closeNewGroupDialog()
    }

    Panel {
        width: Math.min(460, overlay.width - 48)
        height: Math.min(column.implicitHeight + 40, overlay.height - 48)
        anchors.centerIn: parent
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            anchors { fill: parent; margins: 20 }
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: I18n.t("app.page.groupModal.title")
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSizeTitle
                font.bold: true
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: I18n.t("app.page.groupModal.description")
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSize
                wrapMode: Text.Wrap
            }
            InputField {
                id: nameField
                objectName: "groupNameField"
                Layout.fillWidth: true
                placeholderText: I18n.t("social.rename.heading")
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 240)
                clip: true
                model: FriendsStore.friends
                delegate: CheckOption {
                    id: friendBox
                    required property string userId
                    required property string displayName
                    required property string username
                    width: ListView.view.width
                    text: displayName !== "" ? displayName : username
                    checked: !!overlay.chosen[userId]
                    onToggled: {
                        const next = Object.assign({}, overlay.chosen)
                        next[userId] = checked
                        overlay.chosen = next
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 8
                Item { Layout.fillWidth: true }
                ActionButton {
                    id: cancel
                    kind: "ghost"
                    text: I18n.t("common.cancel")
                    enabled: !SocialActions.creatingGroup
                    onClicked: SocialActions.closeNewGroupDialog()
                }
                ActionButton {
                    id: confirm
                    objectName: "createGroupConfirm"
                    kind: "primary"
                    text: I18n.t("app.page.groupModal.confirm")
                    enabled: !SocialActions.creatingGroup && overlay.chosenIds().length > 0
                    onClicked: SocialActions.submitNewGroup(overlay.chosenIds(), nameField.text)
                }
            }
        }
    }
}
