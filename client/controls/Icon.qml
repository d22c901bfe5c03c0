import QtQuick
// An icon of the set by name (icons.txt), tinted with `color`. Drawn from its vector source at the pixel
// size it is shown at, so it stays sharp at every scale; equal icons share one image.
Item {
    id: icon
    property string name: ""
    property color color: Theme.text
    property int size: Theme.iconSize
    readonly property alias status: image.status
    readonly property alias source: image.source
    readonly property alias sourceSize: image.sourceSize
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        id: image
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        sourceSize: Qt.size(icon.size, icon.size)
        source: icon.name === "" ? "" : "image://icon/" + icon.name + "/" + String(icon.color).substring(1)
        fillMode: Image.PreserveAspectFit
        smooth: true
        // Drawn off the GUI thread, so that a screen full of icons does not hold up its first frame.
        asynchronous: true
    }
}
