import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// One person in a voice channel: picture, name (lit while speaking), and the mute and stream marks.
Item {
    id: person
    required property string userId
    required property string displayName
    required property var avatarUrl
    required property bool isMuted
    required property bool isSpeaking
    required property bool isScreenSharing
    readonly property bool speaking: isSpeaking && !isMuted
    objectName: "voicePerson-" + displayName
    width: parent ? parent.width : 0
    height: 28
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName
    RowLayout {
        anchors { fill: parent; rightMargin: 8 }
        spacing: 8
        Rectangle {
            implicitWidth: 24
            implicitHeight: 24
            radius: 12
            color: "transparent"
            border.color: person.speaking ? Theme.speaking : "transparent"
            border.width: 2
            Avatar {
                anchors.centerIn: parent
                size: 20
                name: person.displayName
                source: person.avatarUrl ? person.avatarUrl : ""
            }
        }
        Text {
            objectName: "voicePersonName"
            Layout.fillWidth: true
            text: person.displayName
            color: person.speaking ? Theme.text : Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            font.bold: person.speaking
            elide: Text.ElideRight
        }
        Rectangle {
            objectName: "liveBadge"
            visible: person.isScreenSharing
            implicitWidth: liveText.implicitWidth + 10
            implicitHeight: 16
            radius: 4
            color: Theme.alert
            Text {
                id: liveText
                anchors.centerIn: parent
                text: I18n.t("channelSidebar.voice.liveBadge")
                color: Theme.textOnAlert
                font.family: Theme.fontBody
                font.pixelSize: 9
                font.bold: true
            }
        }
        MicOffMark {
            objectName: "micOffMark"
            visible: person.isMuted
            Accessible.name: I18n.t("channelSidebar.voice.micOff")
        }
    }
}
