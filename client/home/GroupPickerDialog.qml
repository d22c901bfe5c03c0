import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Home
// Picks people (and optionally a name) for a new or a grown group. The caller runs the request and
// closes the dialog when it is done; while `saving` nothing closes it.
DialogCard {
    id: dialog
    objectName: "groupPickerDialog"
    property string confirmLabel: ""
    property string initialName: ""
    property string description: ""
    property var offeredUserIds: []
    property bool saving: false
    signal submitted(var userIds, string name)
    signal cancelled()

    property bool submittedOnce: false

    kicker: I18n.t("social.groupPicker.kicker")
    body: description
    locked: saving
    width: Math.min(500, (parent ? parent.width : 500) - 48)

    function submit() {
        if (!confirm.enabled)
            return
        dialog.submittedOnce = true
        dialog.submitted(picker.selectedUserIds, nameField.text.trim())
    }

    onAboutToShow: {
        picker.clearSelection()
        nameField.text = dialog.initialName
        dialog.submittedOnce = false
        nameField.forceActiveFocus()
    }
    // Escape, the backdrop and the cancel button all land here; a close after a submit is the caller's.
    onClosed: if (!dialog.submittedOnce) dialog.cancelled()
    // A caller that succeeds closes the dialog as saving ends; one that fails leaves it open to retry or
    // cancel.
    onSavingChanged: if (!saving) Qt.callLater(() => { if (dialog.visible) dialog.submittedOnce = false })

    GroupPickerViewModel {
        id: picker
        objectName: "groupPickerViewModel"
        offeredUserIds: dialog.offeredUserIds
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                SectionLabel { text: I18n.t("social.groupPicker.optionalKicker") }
                Text {
                    text: I18n.t("social.groupPicker.nameTitle")
                    color: Theme.text
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                }
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "groupPickerCount"
                Layout.alignment: Qt.AlignBottom
                implicitWidth: countText.implicitWidth + 16
                implicitHeight: countText.implicitHeight + 8
                radius: height / 2
                color: Theme.highlightSurface
                property alias text: countText.text
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: I18n.t("social.groupPicker.selectedCount", { count: picker.selectedCount })
                    color: Theme.primary
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    font.bold: true
                }
            }
        }
        InputField {
            id: nameField
            objectName: "groupPickerName"
            Layout.fillWidth: true
            maximumLength: 64
            enabled: !dialog.saving
            placeholderText: I18n.t("social.groupPicker.namePlaceholder")
            Accessible.name: I18n.t("social.groupPicker.nameTitle")
            onAccepted: dialog.submit()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        SectionLabel { text: I18n.t("social.groupPicker.friendsKicker") }
        Text {
            text: I18n.t("social.groupPicker.peopleTitle")
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            font.bold: true
        }
        Text {
            objectName: "groupPickerEmpty"
            Layout.fillWidth: true
            visible: picker.contacts.length === 0
            text: I18n.t("social.groupPicker.empty")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
        }
        ListView {
            objectName: "groupPickerPeople"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 260)
            visible: picker.contacts.length > 0
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: picker.contacts
            delegate: Rectangle {
                id: person
                required property var modelData
                readonly property bool ticked: picker.selectedCount, picker.isSelected(modelData.userId)
                objectName: "groupPickerPerson-" + modelData.username
                width: ListView.view.width
                implicitHeight: personRow.implicitHeight + 10
                radius: Theme.radiusSmall
                color: ticked ? Theme.selection : personMouse.containsMouse ? Theme.hover : "transparent"
                RowLayout {
                    id: personRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 6 }
                    spacing: 10
                    Avatar {
                        name: person.modelData.displayName
                        source: person.modelData.avatarUrl || ""
                        size: 32
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: person.modelData.displayName
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSize
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "@" + person.modelData.username + " / " + person.modelData.sharedServerLabel
                            textFormat: Text.PlainText
                            color: Theme.muted
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeSmall
                            elide: Text.ElideRight
                        }
                    }
                    CheckOption {
                        objectName: "groupPickerCheck-" + person.modelData.username
                        checked: person.ticked
                        enabled: !dialog.saving
                        Accessible.name: person.modelData.displayName
                        onToggled: picker.setSelected(person.modelData.userId, checked)
                    }
                }
                MouseArea {
                    id: personMouse
                    anchors.fill: parent
                    z: -1
                    hoverEnabled: true
                    enabled: !dialog.saving
                    onClicked: picker.setSelected(person.modelData.userId, !person.ticked)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 8
        Item { Layout.fillWidth: true }
        ActionButton {
            objectName: "groupPickerCancel"
            kind: "ghost"
            text: I18n.t("common.cancel")
            enabled: !dialog.saving
            onClicked: dialog.close()
        }
        ActionButton {
            id: confirm
            objectName: "groupPickerConfirm"
            kind: "primary"
            text: dialog.saving ? I18n.t("social.groupPicker.saving") : dialog.confirmLabel
            enabled: !dialog.saving && picker.selectedCount > 0
            onClicked: dialog.submit()
        }
    }
}
