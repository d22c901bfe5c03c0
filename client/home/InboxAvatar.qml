import QtQuick
import Murmela.Controls
// A round picture, or the given letters ("GR" for groups) when there is none.
Rectangle {
    id: avatar
    property string letters: ""
    property string source: ""
    property int size: 36
    property bool group: false
    width: size
    height: size
    radius: group ? Theme.radius : size / 2
    color: group ? Theme.primaryStrong : Theme.secondaryStrong
    clip: true
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        visible: image.status !== Image.Ready
        text: avatar.letters
        color: avatar.group ? Theme.textOnPrimary : Theme.primary
        font.family: Theme.fontDisplay
        font.pixelSize: avatar.size * (avatar.letters.length > 1 ? 0.34 : 0.42)
        font.bold: true
        textFormat: Text.PlainText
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
