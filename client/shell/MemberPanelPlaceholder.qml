import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
// Stands in for the member panel of the active server until that screen exists: who is in the server.
Panel {
    id: panel
    objectName: "memberPanel"
    property string serverId: ""

    function presenceLabel(status) {
        return status === "online" ? I18n.t("presence.online")
             : status === "idle" ? I18n.t("presence.idle")
             : status === "dnd" ? I18n.t("presence.dnd")
             : I18n.t("presence.offline")
    }

    ColumnLayout {
        anchors { fill: parent; margins: 14 }
        spacing: 8
        SectionLabel {
            Layout.fillWidth: true
            text: I18n.t("members.group.online")
        }
        ListView {
            objectName: "memberList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: ServerStore.membersModel(panel.serverId)
            delegate: Item {
                id: row
                required property string displayName
                required property string username
                required property var nickname
                required property var avatarUrl
                required property string status
                readonly property string label: nickname ? nickname : (displayName !== "" ? displayName : username)
                width: ListView.view.width
                height: 40
                opacity: status === "offline" ? 0.55 : 1
                RowLayout {
                    anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
                    spacing: 10
                    Avatar {
                        name: row.label
                        source: row.avatarUrl ? row.avatarUrl : ""
                        size: 30
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: row.label
                            color: Theme.text
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSize
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: panel.presenceLabel(row.status)
                            color: Theme.muted
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeKicker
                        }
                    }
                }
            }
        }
    }
}
