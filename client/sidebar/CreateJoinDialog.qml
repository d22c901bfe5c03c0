import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Sidebar
// Creates a server or joins one by an invite code or link; errors show under the field.
DialogCard {
    id: dialog
    objectName: "createJoinDialog"
    property bool joinTab: false

    function openOn(join) {
        joinTab = join
        nameField.text = ""
        codeField.text = ""
        manager.clearError()
        open()
        ;(join ? codeField : nameField).forceActiveFocus()
    }

    locked: manager.busy
    kicker: joinTab ? I18n.t("createServer.modal.joinKicker") : I18n.t("createServer.modal.createKicker")
    title: joinTab ? I18n.t("createServer.modal.joinTitle") : I18n.t("createServer.modal.createTitle")
    body: joinTab ? I18n.t("createServer.modal.joinBody") : I18n.t("createServer.modal.createBody")

    ServerManager {
        id: manager
        onFinished: ok => { if (ok) dialog.close() }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: [
                { name: "createTab", label: I18n.t("createServer.modal.tabCreate"), join: false },
                { name: "joinTab", label: I18n.t("createServer.modal.tabJoin"), join: true }
            ]
            ActionButton {
                required property var modelData
                readonly property bool selected: dialog.joinTab === modelData.join
                objectName: modelData.name
                Layout.fillWidth: true
                kind: selected ? "secondary" : "ghost"
                text: modelData.label
                enabled: !manager.busy
                onClicked: {
                    dialog.joinTab = modelData.join
                    manager.clearError()
                }
            }
        }
    }
    Text {
        text: dialog.joinTab ? I18n.t("createServer.modal.joinCodeLabel") : I18n.t("createServer.modal.nameLabel")
        color: Theme.mutedStrong
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
    }
    InputField {
        id: nameField
        objectName: "serverNameField"
        Layout.fillWidth: true
        visible: !dialog.joinTab
        maximumLength: 100
        placeholderText: I18n.t("createServer.modal.namePlaceholder")
        onAccepted: submit.clicked()
    }
    InputField {
        id: codeField
        objectName: "inviteCodeField"
        Layout.fillWidth: true
        visible: dialog.joinTab
        placeholderText: I18n.t("createServer.modal.joinCodePlaceholder")
        onAccepted: submit.clicked()
    }
    Text {
        objectName: "createJoinError"
        Layout.fillWidth: true
        visible: text !== ""
        text: manager.error
        color: Theme.danger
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
            text: dialog.joinTab ? I18n.t("common.close") : I18n.t("common.cancel")
            enabled: !manager.busy
            onClicked: dialog.close()
        }
        ActionButton {
            id: submit
            objectName: "createJoinSubmit"
            kind: "primary"
            text: dialog.joinTab
                  ? (manager.busy ? I18n.t("createServer.modal.validating") : I18n.t("createServer.modal.joinSubmit"))
                  : (manager.busy ? I18n.t("common.creating") : I18n.t("createServer.modal.createSubmit"))
            enabled: !manager.busy && (dialog.joinTab ? codeField.text.trim() !== "" : nameField.text.trim() !== "")
            onClicked: {
                if (!enabled)
                    return
                if (dialog.joinTab)
                    manager.joinServer(codeField.text)
                else
                    manager.createServer(nameField.text)
            }
        }
    }
}
