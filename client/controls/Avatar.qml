import QtQuick
// A round picture, or the first letter of the name when there is none.
Rectangle {
    id: avatar
    property string name: ""
    property string source: ""
    property int size: 28
    width: size
    height: size
    radius: size / 2
    color: Theme.secondaryStrong
    clip: true

    Text {
        anchors.centerIn: parent
        visible: image.status !== Image.Ready
        text: avatar.name.charAt(0).toUpperCase()
        color: Theme.primary
        font.family: Theme.fontDisplay
        font.pixelSize: avatar.size * 0.42
        font.bold: true
    }
    Image {
        id: image
        anchors.fill: parent
        source: avatar.source
        visible: status === Image.Ready
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
}
