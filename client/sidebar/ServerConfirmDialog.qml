import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Sidebar
// Confirms deleting (the owner, after typing the server's name exactly) or leaving a server. One for the
// workspace: the sidebar that asks may be gone (the server left the list) before the answer arrives.
DialogCard {
    id: dialog
    objectName: "serverConfirmDialog"
    property bool fromDock: false
    property string serverId: ""
    property string serverName: ""
    readonly property bool deleting: manager.isOwner(serverId)

    function ask(id, name, dock) {
        fromDock = dock
        serverId = id
        serverName = name
        confirmField.text = ""
        open()
        if (deleting)
            confirmField.forceActiveFocus()
    }
    function confirm() {
        if (confirmButton.enabled)
            manager.removeServer(serverId, fromDock)
    }

    locked: manager.busy
    kicker: I18n.t("serverManage.kicker")
    title: deleting ? I18n.t("serverManage.title.delete") : I18n.t("serverManage.title.leave")
    body: deleting ? I18n.t("serverManage.body.delete") : I18n.t("serverManage.body.leave")

    ServerManager {
        id: manager
        onFinished: ok => { if (ok) dialog.close() }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: detail.implicitHeight + 24
        radius: Theme.radius
        color: Theme.surfaceLow
        border.color: Theme.ghostLineSoft
        ColumnLayout {
            id: detail
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: dialog.serverName
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSize + 2
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: dialog.deleting ? I18n.t("serverManage.detail.delete") : I18n.t("serverManage.detail.leave")
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
        }
    }
    Text {
        visible: dialog.deleting
        text: I18n.t("serverManage.confirmLabel")
        color: Theme.mutedStrong
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
    }
    InputField {
        id: confirmField
        objectName: "deleteConfirmField"
        Layout.fillWidth: true
        visible: dialog.deleting
        placeholderText: dialog.serverName
        onAccepted: dialog.confirm()
    }
    Text {
        Layout.fillWidth: true
        visible: dialog.deleting
        text: I18n.t("serverManage.confirmHint", { name: dialog.serverName })
        color: Theme.muted
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 8
        Item { Layout.fillWidth: true }
        ActionButton {
            objectName: "serverConfirmCancel"
            text: I18n.t("common.cancel")
            enabled: !manager.busy
            onClicked: dialog.close()
        }
        ActionButton {
            id: confirmButton
            objectName: "serverConfirmButton"
            kind: "danger"
            text: manager.busy ? I18n.t("common.processing")
                : dialog.deleting ? I18n.t("serverManage.action.delete") : I18n.t("serverManage.action.leave")
            enabled: !manager.busy && (!dialog.deleting || manager.deleteConfirmed(confirmField.text, dialog.serverName))
            onClicked: dialog.confirm()
        }
    }
}
