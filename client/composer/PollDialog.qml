import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Composer
// The poll dialog of the composer.
DialogCard {
    id: dialog
    objectName: "pollDialog"
    property alias channelId: form.channelId
    readonly property alias form: form

    kicker: I18n.t("chat.poll.composer.kicker")
    title: I18n.t("chat.poll.composer.title")
    body: I18n.t("chat.poll.composer.subtitle")
    onOpened: question.forceActiveFocus()
    onClosed: form.reset()

    PollComposerViewModel {
        id: form
        onCreated: dialog.close()
    }

    RowLayout {
        Layout.fillWidth: true
        Text { Layout.fillWidth: true; text: I18n.t("chat.poll.composer.questionLabel"); color: Theme.text }
        Text { objectName: "questionCounter"; text: form.question.trim().length + "/200"; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall }
    }
    InputField {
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
            InputField {
                objectName: "pollOption" + optionRow.index
                Layout.fillWidth: true
                maximumLength: 80
                placeholderText: I18n.t("chat.poll.composer.optionPlaceholder", { index: optionRow.index + 1 })
                text: form.options[optionRow.index] || ""
                onTextEdited: form.setOption(optionRow.index, text)
            }
            IconButton {
                iconName: "x"
                enabled: form.options.length > 2
                toolTip: I18n.t("chat.poll.composer.removeOption")
                onClicked: form.removeOption(optionRow.index)
            }
        }
    }
    ActionButton {
        objectName: "pollAddOption"
        kind: "ghost"
        iconName: "plus"
        text: I18n.t("chat.poll.composer.addOption")
        enabled: form.options.length < 8
        onClicked: form.addOption()
    }
    CheckOption {
        objectName: "pollMultipleChoice"
        text: I18n.t("chat.poll.composer.multipleChoice")
        checked: form.multipleChoice
        onToggled: form.multipleChoice = checked
    }
    Text { text: I18n.t("chat.poll.composer.durationLabel"); color: Theme.text }
    ChoiceBox {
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
        ActionButton { kind: "ghost"; text: I18n.t("common.cancel"); onClicked: dialog.close() }
        ActionButton {
            objectName: "pollCreate"
            kind: "primary"
            text: form.creating ? I18n.t("chat.poll.composer.creating") : I18n.t("chat.poll.composer.create")
            enabled: form.canCreate
            onClicked: form.create()
        }
    }
}
