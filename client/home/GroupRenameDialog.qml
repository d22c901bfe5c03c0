import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Home
// The owner renames a group: the current name to start, at most 64 characters, a blank name cannot be sent.
DialogCard {
    id: dialog
    objectName: "groupRenameDialog"
    required property ConversationViewModel conversation

    kicker: I18n.t("social.rename.kicker")
    title: I18n.t("social.rename.title")
    body: I18n.t("social.rename.body")
    locked: conversation.renaming

    onAboutToShow: {
        nameField.text = conversation.renameInitialName
        nameField.forceActiveFocus()
        nameField.selectAll()
    }
    function submit() {
        if (nameField.text.trim() !== "" && !conversation.renaming)
            conversation.rename(nameField.text)
    }

    Connections {
        target: dialog.conversation
        function onRenameFinished(ok) { if (ok) dialog.close() }
    }

    Text {
        text: I18n.t("social.rename.headingKicker")
        color: Theme.primary
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
        font.capitalization: Font.AllUppercase
    }
    Text {
        text: I18n.t("social.rename.heading")
        color: Theme.text
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSize
        font.bold: true
    }
    InputField {
        id: nameField
        objectName: "groupRenameField"
        Layout.fillWidth: true
        placeholderText: I18n.t("social.rename.placeholder")
        maximumLength: 64
        enabled: !dialog.conversation.renaming
        onAccepted: dialog.submit()
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 8
        Item { Layout.fillWidth: true }
        ActionButton {
            objectName: "groupRenameCancel"
            text: I18n.t("common.cancel")
            kind: "ghost"
            enabled: !dialog.conversation.renaming
            Accessible.name: text
            onClicked: dialog.close()
        }
        ActionButton {
            objectName: "groupRenameSubmit"
            text: dialog.conversation.renaming ? I18n.t("social.rename.saving") : I18n.t("social.rename.submit")
            kind: "primary"
            enabled: nameField.text.trim() !== "" && !dialog.conversation.renaming
            Accessible.name: text
            onClicked: dialog.submit()
        }
    }
}
