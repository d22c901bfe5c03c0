import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Sidebar
// Creates, edits or deletes a channel or a category of the sidebar's server.
DialogCard {
    id: dialog
    objectName: "channelDialog"
    required property SidebarViewModel viewModel
    property string mode: "create" // "create", "edit" or "delete"
    property string kind: "channel" // "channel" or "category"
    property var item: ({})          // the row being edited or deleted
    property string categoryId: ""   // create: the parent category
    property string categoryName: ""
    property var insertTarget: ({})
    property string channelType: "text"
    property int slowmode: 0

    readonly property bool isChannel: kind === "channel"
    readonly property bool showsTopic: isChannel && mode !== "delete"
    readonly property bool showsSlowmode: isChannel && mode === "edit" && item.type === "text"
    readonly property bool nameValid: nameField.text.trim() !== ""

    function openCreate(kind, categoryId, categoryName, insertTarget) {
        dialog.mode = "create"
        dialog.kind = kind
        dialog.item = ({})
        dialog.categoryId = categoryId || ""
        dialog.categoryName = categoryName || ""
        dialog.insertTarget = insertTarget || ({})
        dialog.channelType = "text"
        nameField.text = ""
        topicField.text = ""
        open()
        nameField.forceActiveFocus()
    }
    function openEdit(row) {
        dialog.mode = "edit"
        dialog.kind = row.kind
        dialog.item = row
        nameField.text = row.name
        topicField.text = row.topic ? row.topic : ""
        dialog.slowmode = row.slowmodeSeconds || 0
        open()
        nameField.forceActiveFocus()
    }
    function openDelete(row) {
        dialog.mode = "delete"
        dialog.kind = row.kind
        dialog.item = row
        open()
    }
    function submit() {
        if (!submitButton.enabled)
            return
        if (mode === "create")
            viewModel.createItem(kind, nameField.text, topicField.text, channelType, categoryId, insertTarget)
        else if (mode === "edit" && isChannel)
            viewModel.saveChannel(item.id, nameField.text, topicField.text, slowmode)
        else if (mode === "edit")
            viewModel.saveCategory(item.id, nameField.text)
        else
            viewModel.deleteItem(kind, item.id)
    }

    Connections {
        target: dialog.viewModel
        function onCreateFinished(ok) { if (ok && dialog.mode === "create") dialog.close() }
        function onManageFinished(ok) { if (ok && dialog.mode !== "create") dialog.close() }
    }

    locked: viewModel.busy
    kicker: isChannel ? I18n.t("channelSidebar.modal.channelKicker") : I18n.t("channelSidebar.modal.categoryKicker")
    title: mode === "create"
           ? (isChannel ? I18n.t("channelSidebar.modal.createChannelTitle") : I18n.t("channelSidebar.modal.createCategoryTitle"))
           : mode === "edit" ? I18n.t("common.settings") : I18n.t("channelSidebar.modal.deleteTitle")
    body: mode === "create"
          ? (!isChannel ? I18n.t("channelSidebar.modal.createCategoryBody")
             : categoryId !== "" ? I18n.t("channelSidebar.modal.createChannelInCategoryBody",
                                          { name: categoryName !== "" ? categoryName : I18n.t("channelSidebar.modal.categoryKicker") })
             : I18n.t("channelSidebar.modal.createChannelBody"))
          : mode === "edit"
            ? (isChannel ? I18n.t("channelSidebar.modal.editBodyChannel") : I18n.t("channelSidebar.modal.editBodyCategory"))
            : (isChannel ? I18n.t("channelSidebar.modal.deleteBodyChannel") : I18n.t("channelSidebar.modal.deleteBodyCategory"))

    // Delete: the item's name and the warning.
    Rectangle {
        Layout.fillWidth: true
        visible: dialog.mode === "delete"
        implicitHeight: deleteColumn.implicitHeight + 24
        radius: Theme.radius
        color: Theme.surfaceLow
        border.color: Theme.ghostLineSoft
        ColumnLayout {
            id: deleteColumn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: dialog.item.name || ""
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSize + 2
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: I18n.t("channelSidebar.modal.noUndo")
                color: Theme.danger
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
        }
    }

    FieldLabel { visible: dialog.mode !== "delete"; text: I18n.t("channelSidebar.modal.nameLabel") }
    InputField {
        id: nameField
        objectName: "channelNameField"
        Layout.fillWidth: true
        visible: dialog.mode !== "delete"
        maximumLength: 100
        placeholderText: dialog.isChannel ? I18n.t("channelSidebar.modal.channelNamePlaceholder")
                                          : I18n.t("channelSidebar.modal.categoryNamePlaceholder")
        onAccepted: if (!dialog.isChannel || dialog.mode === "create") dialog.submit()
    }

    FieldLabel { visible: dialog.isChannel && dialog.mode === "create"; text: I18n.t("channelSidebar.modal.typeLabel") }
    RowLayout {
        Layout.fillWidth: true
        visible: dialog.isChannel && dialog.mode === "create"
        spacing: 6
        Repeater {
            model: [{ type: "text", label: I18n.t("channelSidebar.modal.typeText") },
                    { type: "voice", label: I18n.t("channelSidebar.modal.typeVoice") }]
            ActionButton {
                required property var modelData
                readonly property bool selected: dialog.channelType === modelData.type
                objectName: "channelType-" + modelData.type
                Layout.fillWidth: true
                implicitHeight: 36
                kind: selected ? "secondary" : "ghost"
                iconName: modelData.type === "voice" ? "volume-2" : "hash"
                text: modelData.label
                onClicked: dialog.channelType = modelData.type
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: dialog.showsTopic
        FieldLabel { Layout.fillWidth: true; text: I18n.t("channelSidebar.modal.topicLabel") }
        Text {
            objectName: "topicCounter"
            text: topicField.text.trim().length + "/120"
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
        }
    }
    InputField {
        id: topicField
        objectName: "channelTopicField"
        Layout.fillWidth: true
        visible: dialog.showsTopic
        maximumLength: 120
        placeholderText: I18n.t("channelSidebar.modal.topicPlaceholder")
    }

    FieldLabel { visible: dialog.showsSlowmode; text: I18n.t("channelSidebar.modal.slowmodeLabel") }
    ChoiceBox {
        id: slowmodeBox
        objectName: "slowmodeBox"
        Layout.fillWidth: true
        visible: dialog.showsSlowmode
        model: dialog.viewModel.slowmodeChoices.map(seconds => ({ seconds: seconds,
                                                                   label: dialog.viewModel.slowmodeLabel(seconds) }))
        textRole: "label"
        valueRole: "seconds"
        displayText: dialog.viewModel.slowmodeLabel(dialog.slowmode)
        currentIndex: Math.max(0, dialog.viewModel.slowmodeChoices.indexOf(dialog.slowmode))
        onActivated: index => dialog.slowmode = dialog.viewModel.slowmodeChoices[index]
    }
    Text {
        Layout.fillWidth: true
        visible: dialog.showsSlowmode
        text: I18n.t("channelSidebar.modal.slowmodeHint")
        color: Theme.muted
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeKicker
        wrapMode: Text.Wrap
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 8
        Item { Layout.fillWidth: true }
        ActionButton {
            text: I18n.t("common.cancel")
            enabled: !dialog.viewModel.busy
            onClicked: dialog.close()
        }
        ActionButton {
            id: submitButton
            objectName: "channelDialogSubmit"
            kind: dialog.mode === "delete" ? "danger" : "primary"
            text: dialog.viewModel.busy
                  ? (dialog.mode === "create" ? I18n.t("common.creating") : I18n.t("common.processing"))
                  : dialog.mode === "create" ? I18n.t("common.create")
                  : dialog.mode === "edit" ? I18n.t("common.save") : I18n.t("common.delete")
            enabled: !dialog.viewModel.busy && (dialog.mode === "delete" || dialog.nameValid)
            onClicked: dialog.submit()
        }
    }

    component FieldLabel: Text {
        color: Theme.mutedStrong
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
    }
}
