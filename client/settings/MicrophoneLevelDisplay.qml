import QtQuick
import Murmela.Controls
// The microphone test's level: a ring that fills with the level and shows it in percent, and twenty
// bars, bar i lit above i x 5.
Row {
    id: display
    property real level: 0
    spacing: 18
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(level) + "%"

    Item {
        width: 64
        height: 64
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.surfaceHigh
            border.color: Theme.meterOff
            border.width: 2
        }
        Rectangle {
            objectName: "levelRingFill"
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: width / 2
            color: Theme.meterLow
            opacity: 0.45
            scale: Math.max(0.25, 0.25 + display.level / 150)
        }
        Text {
            anchors.centerIn: parent
            text: Math.round(display.level) + "%"
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            font.bold: true
        }
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Repeater {
            model: 20
            Rectangle {
                required property int index
                width: 8
                height: 28
                radius: 2
                color: display.level > index * 5
                    ? (index < 12 ? Theme.meterLow : index < 17 ? Theme.meterMid : Theme.meterHigh)
                    : Theme.meterOff
            }
        }
    }
}
