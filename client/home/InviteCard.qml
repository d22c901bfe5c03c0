import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Home
// A server invite sent in a conversation: the server, how the invite stands, and the way in.
Rectangle {
    id: card
    objectName: "inviteCard"
    property string code: ""
    readonly property alias unavailable: vm.unavailable
    readonly property alias running: vm.running

    InviteCardViewModel { id: vm; code: card.code }

    implicitWidth: 320
    implicitHeight: content.implicitHeight + 24
    radius: Theme.radius
    color: Theme.surfaceHigh
    border.color: vm.unavailable ? Theme.dangerSurface : Theme.ghostLine
    opacity: vm.unavailable ? 0.75 : 1
    Accessible.role: Accessible.Grouping
    Accessible.name: I18n.t("social.inviteCard.kicker") + (vm.serverName !== "" ? ": " + vm.serverName : "")

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8
        SectionLabel { text: I18n.t("social.inviteCard.kicker"); color: Theme.primary }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                objectName: "inviteServerIcon"
                implicitWidth: 44
                implicitHeight: 44
                radius: Theme.radius
                color: Theme.secondaryStrong
                clip: true
                Text {
                    anchors.centerIn: parent
                    visible: icon.status !== Image.Ready
                    text: vm.initials
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.family: Theme.fontDisplay
                    font.pixelSize: 17
                    font.bold: true
                }
                Image {
                    id: icon
                    anchors.fill: parent
                    source: vm.serverIconUrl
                    visible: status === Image.Ready
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "inviteServerName"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: vm.serverName
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: vm.membersText
                    color: Theme.muted
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                }
                Text {
                    objectName: "inviteStatus"
                    Layout.fillWidth: true
                    text: vm.statusText
                    color: vm.unavailable ? Theme.danger : Theme.mutedStrong
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                }
            }
        }
        ActionButton {
            objectName: "inviteJoinButton"
            Layout.fillWidth: true
            kind: "primary"
            text: vm.buttonText
            enabled: vm.buttonEnabled
            onClicked: vm.open()
        }
    }
}
