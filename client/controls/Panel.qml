import QtQuick
// A raised surface of the workspace: the panel colour, a hairline and the soft shadow below it.
Item {
    id: panel
    default property alias content: body.data
    property color color: Theme.surfacePanel
    property real radius: Theme.radiusLarge

    // The soft shadow, drawn as a few widening, fading layers offset downwards.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            readonly property real spread: Theme.shadowSoft.blur * (index + 1) / 8
            x: Theme.shadowSoft.offsetX - spread / 2
            y: Theme.shadowSoft.offsetY * (index + 1) / 8 - spread / 2
            width: panel.width + spread
            height: panel.height + spread
            radius: panel.radius + spread / 2
            color: Theme.shadowSoft.color
            opacity: 0.22 / (index + 1)
        }
    }
    Rectangle {
        id: body
        anchors.fill: parent
        radius: panel.radius
        color: panel.color
        border.color: Theme.ghostLine
        border.width: 1
        clip: true
    }
}
