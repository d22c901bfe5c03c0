import QtQuick
import Murmela.Controls
// Who is typing, with three pulsing dots; empty text shows nothing.
Item {
    id: line
    property string text
    implicitHeight: 22
    Accessible.role: Accessible.StaticText
    Accessible.name: line.text
    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: line.text !== ""
        spacing: 6
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    width: 5; height: 5; radius: 2.5
                    color: Theme.textMuted
                    SequentialAnimation on opacity {
                        running: line.text !== ""
                        loops: Animation.Infinite
                        PauseAnimation { duration: index * 150 }
                        NumberAnimation { from: 0.3; to: 1; duration: 300 }
                        NumberAnimation { from: 1; to: 0.3; duration: 300 }
                    }
                }
            }
        }
        Text { text: line.text; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
    }
}
