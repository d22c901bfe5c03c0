import QtQuick
import QtQuick.Layouts
import Murmela.Controls
// A person in the contact panel: avatar, names, presence (and a request's time), a chip and the
// person's action buttons. `person` is a row of ContactPanelViewModel.
Rectangle {
    id: row
    property var person: ({})
    property string chip: ""
    signal actionRequested(string action, string targetId)

    implicitHeight: content.implicitHeight + 16
    radius: Theme.radius
    color: Theme.surfaceLow
    Accessible.role: Accessible.ListItem
    Accessible.name: row.person.displayName ?? ""

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Avatar {
                name: row.person.displayName ?? ""
                source: row.person.avatarUrl ?? ""
                size: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    Layout.fillWidth: true
                    text: row.person.displayName ?? ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    text: "@" + (row.person.username ?? "")
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: (row.person.presenceLabel ?? "")
                          + (row.person.requestTime ? " / " + row.person.requestTime : "")
                    color: row.person.presenceColor ?? Theme.muted
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                objectName: "personChip"
                visible: row.chip !== ""
                implicitWidth: chipText.implicitWidth + 14
                implicitHeight: chipText.implicitHeight + 6
                radius: height / 2
                color: Theme.surfaceHighest
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: row.chip
                    color: Theme.mutedStrong
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            visible: actions.count > 0
            spacing: 6
            Repeater {
                id: actions
                model: row.person.actions ?? []
                delegate: ActionButton {
                    required property var modelData
                    objectName: modelData.action + "Button-" + (row.person.username ?? "")
                    kind: modelData.action === "accept" || modelData.action === "sendRequest"
                          || modelData.action === "openDirectMessage" ? "primary" : "secondary"
                    text: modelData.label
                    enabled: !modelData.running
                    onClicked: row.actionRequested(modelData.action, modelData.targetId)
                }
            }
        }
    }
}
