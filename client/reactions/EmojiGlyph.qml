import QtQuick
import Murmela.Controls
// An emoji: the characters of a unicode one in the colour emoji font, or a custom one's picture, or its
// name when the picture is missing or fails.
Item {
    id: glyph
    property string emoji: ""
    property string imageUrl: ""
    property string name: ""
    property int size: 18
    readonly property bool pictured: imageUrl !== "" && picture.status !== Image.Error

    implicitWidth: pictured ? size : label.implicitWidth
    implicitHeight: Math.max(size, label.implicitHeight)

    Image {
        id: picture
        anchors.centerIn: parent
        width: glyph.size
        height: glyph.size
        visible: glyph.pictured
        source: glyph.imageUrl
        sourceSize: Qt.size(glyph.size * 2, glyph.size * 2)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    Text {
        id: label
        anchors.centerIn: parent
        visible: !glyph.pictured
        text: glyph.emoji !== "" ? glyph.emoji : glyph.name
        textFormat: Text.PlainText
        color: Theme.text
        font.family: glyph.emoji !== "" ? "Noto Color Emoji" : Theme.fontBody
        font.pixelSize: glyph.emoji !== "" ? glyph.size : Theme.fontSizeSmall
    }
}
