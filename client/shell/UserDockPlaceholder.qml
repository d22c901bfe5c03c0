import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
// Stands in for the user and voice dock until that screen exists: who is signed in and their status.
Panel {
    id: dock
    objectName: "userDock"
    implicitHeight: 60
    implicitWidth: 240
    readonly property var user: AuthStore.user
    readonly property string name: user ? (user.displayName !== "" ? user.displayName : user.username) : ""
    readonly property string status: HubStatusStore.status, PresencePreferenceStore.preference, PresenceService.ownDisplayedStatus()

    RowLayout {
        anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
        spacing: 10
        Avatar {
            name: dock.name
            source: dock.user && dock.user.avatarUrl ? dock.user.avatarUrl : ""
            size: 34
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                Layout.fillWidth: true
                text: dock.name
                color: Theme.text
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSize
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: dock.status === "online" ? I18n.t("presence.online")
                    : dock.status === "idle" ? I18n.t("presence.idle")
                    : dock.status === "dnd" ? I18n.t("presence.dnd")
                    : I18n.t("presence.offline")
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeKicker
            }
        }
    }
}
