import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.I18n
import Murmela.Controls
import Murmela.Composer
// The poll dialog of the composer.
Popup {
    id: dialog
    objectName: "pollDialog"
    property alias channelId: form.channelId
    readonly property alias form: form

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 460
    modal: true
    dim: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: question.forceActiveFocus()
    onClosed: form.reset()

    PollComposerViewModel {
        id: form
        onCreated: dialog.close()
    }

    background: Rectangle { radius: Theme.radiusLarge; color: Theme.surfacePanel; border.color: Theme.border }

    contentItem: ColumnLayout {
        spacing: 10
        Text { text: I18n.t("chat.poll.composer.kicker"); color: Theme.primary; font.pixelSize: Theme.fontSizeKicker; font.bold: true }
        Text { text: I18n.t("chat.poll.composer.title"); color: Theme.text; font.pixelSize: Theme.fontSizeTitle; font.bold: true }
        Text { Layout.fillWidth: true; text: I18n.t("chat.poll.composer.subtitle"); color: Theme.textMuted; wrapMode: Text.Wrap }

        RowLayout {
            Layout.fillWidth: true
            Text { Layout.fillWidth: true; text: I18n.t("chat.poll.composer.questionLabel"); color: Theme.text }
            Text { objectName: "questionCounter"; text: form.question.trim().length + "/200"; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall }
        }
        TextField {
            id: question
            objectName: "pollQuestion"
            Layout.fillWidth: true
            maximumLength: 200
            placeholderText: I18n.t("chat.poll.composer.questionPlaceholder")
            text: form.question
            onTextEdited: form.question = text
        }

        Text { text: I18n.t("chat.poll.composer.optionsLabel"); color: Theme.text }
        Repeater {
            model: form.options.length
            RowLayout {
                id: optionRow
                required property int index
                Layout.fillWidth: true
                TextField {
                    objectName: "pollOption" + optionRow.index
                    Layout.fillWidth: true
                    maximumLength: 80
                    placeholderText: I18n.t("chat.poll.composer.optionPlaceholder", { index: optionRow.index + 1 })
                    text: form.options[optionRow.index] || ""
                    onTextEdited: form.setOption(optionRow.index, text)
                }
                ToolButton {
                    text: "✕"
                    enabled: form.options.length > 2
                    Accessible.name: I18n.t("chat.poll.composer.removeOption")
                    onClicked: form.removeOption(optionRow.index)
                }
            }
        }
        Button {
            objectName: "pollAddOption"
            text: I18n.t("chat.poll.composer.addOption")
            enabled: form.options.length < 8
            onClicked: form.addOption()
        }
        CheckBox {
            objectName: "pollMultipleChoice"
            text: I18n.t("chat.poll.composer.multipleChoice")
            checked: form.multipleChoice
            onToggled: form.multipleChoice = checked
        }
        Text { text: I18n.t("chat.poll.composer.durationLabel"); color: Theme.text }
        ComboBox {
            objectName: "pollDuration"
            Layout.fillWidth: true
            model: [I18n.t("chat.poll.composer.duration.unlimited"), I18n.t("chat.poll.composer.duration.h1"),
                    I18n.t("chat.poll.composer.duration.h4"), I18n.t("chat.poll.composer.duration.h8"),
                    I18n.t("chat.poll.composer.duration.d1"), I18n.t("chat.poll.composer.duration.d3"),
                    I18n.t("chat.poll.composer.duration.d7")]
            currentIndex: form.durationIndex
            onActivated: index => form.durationIndex = index
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button { text: I18n.t("common.cancel"); onClicked: dialog.close() }
            Button {
                objectName: "pollCreate"
                text: form.creating ? I18n.t("chat.poll.composer.creating") : I18n.t("chat.poll.composer.create")
                enabled: form.canCreate
                onClicked: form.create()
            }
        }
    }
}
