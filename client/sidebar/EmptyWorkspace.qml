import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// The centre of the server space when the user belongs to no server.
Panel {
    id: empty
    objectName: "emptyWorkspace"
    signal addServerRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 10
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: I18n.t("empty.kicker")
            color: Theme.primary
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
            font.bold: true
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
            radius: 20
            color: Theme.surfaceHigh
            border.color: Theme.ghostLine
            Icon {
                anchors.centerIn: parent
                name: "plus"
                color: Theme.primary
                size: 30
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t("empty.title")
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSizeTitle
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t("empty.body")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
        }
        ActionButton {
            objectName: "emptyAddServer"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            kind: "primary"
            text: I18n.t("empty.addServer")
            onClicked: empty.addServerRequested()
        }
    }
}
