import QtQuick
import QtQuick.Layouts
import Murmela.Controls
// A panel that waits for something to show: a kicker, a title and a line of explanation.
Panel {
    id: standby
    property string kicker: ""
    property string title: ""
    property string body: ""
    property string detailKicker: ""
    property string detail: ""

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
        spacing: 8
        Text {
            visible: text !== ""
            text: standby.kicker
            color: Theme.primary
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
            font.bold: true
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        Text {
            Layout.fillWidth: true
            text: standby.title
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSizeTitle
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: standby.body
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
            lineHeight: 1.2
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: standby.detail !== ""
            implicitHeight: detailColumn.implicitHeight + 24
            radius: Theme.radius
            color: Theme.surfaceLow
            border.color: Theme.ghostLineSoft
            ColumnLayout {
                id: detailColumn
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                spacing: 4
                Text {
                    text: standby.detailKicker
                    color: Theme.mutedStrong
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeKicker
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1.2
                }
                Text {
                    Layout.fillWidth: true
                    text: standby.detail
                    color: Theme.text
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
