import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// One person on the stage: picture, name, what they share and whether their line is open.
Rectangle {
    id: card
    required property string displayName
    required property var info
    property bool sharing: false
    property bool camera: false
    readonly property bool speaking: info.speaking === true
    objectName: "participantCard-" + displayName
    implicitWidth: 220
    implicitHeight: 168
    radius: Theme.radius
    color: speaking ? Theme.highlightSurface : Theme.surfaceHigh
    border.color: speaking ? Theme.speaking : Theme.ghostLine
    border.width: speaking ? 2 : 1
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName + ", " + I18n.t(info.stateKey || "voice.view.stateReady")

    ColumnLayout {
        anchors { fill: parent; margins: 14 }
        spacing: 6
        Rectangle {
            objectName: "participantPicture"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 56
            implicitHeight: 56
            radius: 28
            color: card.info.color || Theme.secondaryStrong
            clip: true
            Text {
                anchors.centerIn: parent
                visible: picture.status !== Image.Ready
                text: card.displayName.charAt(0).toUpperCase()
                color: Theme.textOnAlert
                font.family: Theme.fontDisplay
                font.pixelSize: 24
                font.bold: true
            }
            Image {
                id: picture
                anchors.fill: parent
                source: card.info.avatar || ""
                visible: status === Image.Ready
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: card.displayName
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            visible: card.sharing || card.camera
            StageChip { visible: card.sharing; text: I18n.t("voice.view.activity.sharing"); lit: true }
            StageChip { visible: card.camera; text: I18n.t("voice.view.activity.camera"); lit: true }
        }
        Text {
            objectName: "participantState"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t(card.info.stateKey || "voice.view.stateReady")
            color: card.speaking ? Theme.speaking : Theme.mutedStrong
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            font.bold: true
        }
        Text {
            objectName: "participantNote"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t(card.info.noteKey || "voice.view.noteLineOpen")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
            wrapMode: Text.Wrap
        }
    }
}
