import QtQuick
import Murmela

// The signed-in workspace.
Rectangle {
    id: page
    objectName: "workspacePage"
    color: Theme.surface

    Text {
        anchors.centerIn: parent
        text: "Murmela"
        color: Theme.muted
        font.pixelSize: 28
        font.family: Theme.fontDisplay
    }
}
