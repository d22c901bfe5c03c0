import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
// Stands in for the channel views (text timeline, voice room) until they exist: the channel on stage,
// its topic and the server's focus text.
Panel {
    id: panel
    objectName: "channelContent"
    property string serverId: ""
    property var channel: null
    // Read again whenever the server's channels change.
    readonly property string focusText: ServerStore.channelsModel(serverId).count, Navigation.focusText(serverId)

    ColumnLayout {
        anchors { fill: parent; margins: 22 }
        spacing: 6
        RowLayout {
            spacing: 10
            ChannelGlyph {
                implicitWidth: 22
                implicitHeight: 22
                channelType: panel.channel ? panel.channel.type : "text"
                color: Theme.primary
            }
            Text {
                objectName: "channelTitle"
                text: panel.channel ? panel.channel.name : ""
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSizeTitle
                font.bold: true
            }
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.channel && panel.channel.topic ? panel.channel.topic : ""
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
        }
        Rectangle { Layout.fillWidth: true; Layout.topMargin: 10; implicitHeight: 1; color: Theme.ghostLineSoft }
        Item { Layout.fillHeight: true; Layout.fillWidth: true }
        SectionLabel { text: I18n.t("app.page.channelContent.focusKicker") }
        Text {
            Layout.fillWidth: true
            text: panel.focusText
            color: Theme.mutedStrong
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
        }
    }
}
