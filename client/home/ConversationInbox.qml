import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Home
// The home space's left column: every direct and group conversation, filtered and searched, with unread
// counts and who is in a call.
Panel {
    id: inbox
    objectName: "conversationList"

    ConversationInboxViewModel {
        id: inboxModel
    }

    ColumnLayout {
        anchors { fill: parent; margins: 14 }
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: inboxModel.kicker
                color: Theme.primary
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeKicker
                font.bold: true
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1.2
            }
            Text {
                Layout.fillWidth: true
                text: inboxModel.title
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSizeTitle
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "inboxSubtitle"
                Layout.fillWidth: true
                text: inboxModel.subtitle
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
        }

        InputField {
            id: search
            objectName: "inboxSearch"
            Layout.fillWidth: true
            placeholderText: I18n.t("social.inbox.searchPlaceholder")
            Accessible.name: I18n.t("social.inbox.searchAria")
            onTextChanged: inboxModel.query = text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: [
                    { value: "all", key: "social.inbox.filter.all" },
                    { value: "direct", key: "social.inbox.filter.direct" },
                    { value: "group", key: "social.inbox.filter.group" }
                ]
                delegate: ActionButton {
                    required property var modelData
                    objectName: "inboxFilter-" + modelData.value
                    // Three equal parts of the narrow column, whatever each label needs.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.minimumWidth: 0
                    horizontalPadding: 4
                    text: I18n.t(modelData.key)
                    kind: inboxModel.filter === modelData.value ? "primary" : "ghost"
                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: inboxModel.filter === modelData.value
                    onClicked: inboxModel.filter = modelData.value
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "inboxList"
                anchors.fill: parent
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                model: inboxModel.entries
                Accessible.role: Accessible.List
                Accessible.name: inboxModel.title
                delegate: InboxRow {
                    width: ListView.view.width
                    onActivated: conversationId => inboxModel.select(conversationId)
                }
            }
            // Over the (then empty) list: hiding the list would leave its rows out of step.
            ColumnLayout {
                objectName: "inboxPlaceholder"
                anchors.fill: parent
                visible: inboxModel.placeholder !== ""
                spacing: 8
                Item { Layout.fillHeight: true }
                InboxAvatar {
                    Layout.alignment: Qt.AlignHCenter
                    visible: inboxModel.placeholder === "noResults"
                    letters: "NS"
                    group: true
                    size: 44
                }
                Text {
                    objectName: "inboxPlaceholderTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: inboxModel.placeholderTitle
                    color: Theme.text
                    font.family: Theme.fontDisplay
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: inboxModel.placeholderBody
                    color: Theme.muted
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
