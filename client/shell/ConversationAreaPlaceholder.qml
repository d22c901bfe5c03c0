import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
// Stands in for the conversation area of the home space until that screen exists.
Panel {
    id: panel
    objectName: "conversationArea"
    readonly property string conversationId: WorkspaceStore.selectedConversationId ? WorkspaceStore.selectedConversationId : ""

    ColumnLayout {
        anchors { fill: parent; margins: 22 }
        spacing: 6
        Text {
            Layout.fillWidth: true
            text: panel.conversationId !== "" ? (ConversationStore.summaries.count, Navigation.conversationTitle(panel.conversationId))
                                              : I18n.t("social.conversationCenter.emptyTitle")
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSizeTitle
            font.bold: true
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
    }
}
