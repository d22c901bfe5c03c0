import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
// Shown while signed in and the hub is not connected; Reconnect restarts it.
Rectangle {
    id: banner
    objectName: "connectionBanner"
    readonly property string status: HubStatusStore.status
    readonly property bool restoring: status === "connecting"
    readonly property bool busy: restoring || Shell.reconnecting

    visible: AuthStore.isAuthenticated && status !== "connected"
    implicitHeight: visible ? row.implicitHeight + 20 : 0
    color: Theme.surfacePanel
    border.color: banner.restoring ? Theme.ghostLine : Theme.danger
    border.width: 1
    radius: Theme.radius

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 16; rightMargin: 10; topMargin: 10; bottomMargin: 10 }
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: note.implicitWidth + 16
            implicitHeight: note.implicitHeight + 8
            radius: height / 2
            color: banner.restoring ? Theme.secondaryStrong : Theme.surfaceHighest
            Text {
                id: note
                objectName: "connectionBannerNote"
                anchors.centerIn: parent
                // Short fixed notes, the same in both languages.
                text: banner.restoring ? "sync" : "offline"
                color: banner.restoring ? Theme.primary : Theme.danger
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeKicker
                font.bold: true
                font.capitalization: Font.AllUppercase
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "connectionBannerTitle"
                Layout.fillWidth: true
                text: banner.restoring ? I18n.t("connection.reconnectingTitle") : I18n.t("connection.disconnectedTitle")
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSize
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: banner.restoring ? I18n.t("connection.reconnectingBody") : I18n.t("connection.disconnectedBody")
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
        }
        ActionButton {
            id: reconnectButton
            objectName: "reconnectButton"
            Layout.alignment: Qt.AlignVCenter
            kind: "primary"
            enabled: !banner.busy
            text: banner.busy ? I18n.t("connection.connecting") : I18n.t("connection.reconnect")
            onClicked: Shell.reconnect()
        }
    }
}
