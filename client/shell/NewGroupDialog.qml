import QtQuick
import QtQuick.Controls.Basic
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
            TextField {
                id: nameField
                objectName: "groupNameField"
                Layout.fillWidth: true
                placeholderText: I18n.t("social.rename.heading")
                placeholderTextColor: Theme.muted
                color: Theme.text
                font.family: Theme.fontBody
                selectByMouse: true
                background: Rectangle {
                    implicitHeight: 38
                    radius: Theme.radiusSmall
                    color: Theme.surfaceLow
                    border.color: nameField.activeFocus ? Theme.primaryStrong : Theme.ghostLine
                }
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 240)
                clip: true
                model: FriendsStore.friends
                delegate: CheckBox {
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
                    contentItem: Text {
                        leftPadding: friendBox.indicator.width + 8
                        text: friendBox.text
                        color: Theme.text
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 8
                Item { Layout.fillWidth: true }
                Button {
                    id: cancel
                    text: I18n.t("common.cancel")
                    enabled: !SocialActions.creatingGroup
                    onClicked: SocialActions.closeNewGroupDialog()
                    contentItem: Text {
                        text: cancel.text
                        color: Theme.mutedStrong
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSizeSmall
                        horizontalAlignment: Text.AlignHCenter
                    }
                    background: Rectangle {
                        implicitWidth: 96
                        implicitHeight: 34
                        radius: Theme.radiusSmall
                        color: cancel.hovered ? Theme.surfaceBright : Theme.surfaceHigh
                    }
                }
                Button {
                    id: confirm
                    objectName: "createGroupConfirm"
                    text: I18n.t("app.page.groupModal.confirm")
                    enabled: !SocialActions.creatingGroup && overlay.chosenIds().length > 0
                    onClicked: SocialActions.submitNewGroup(overlay.chosenIds(), nameField.text)
                    contentItem: Text {
                        text: confirm.text
                        color: confirm.enabled ? Theme.onPrimary : Theme.muted
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSizeSmall
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                    }
                    background: Rectangle {
                        implicitWidth: 120
                        implicitHeight: 34
                        radius: Theme.radiusSmall
                        color: !confirm.enabled ? Theme.surfaceHighest : confirm.hovered ? Qt.lighter(Theme.primary, 1.08) : Theme.primary
                    }
                }
            }
        }
    }
}
