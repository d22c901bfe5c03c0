import QtQuick
import QtQuick.Layouts
import Murmela.Controls
// The head of a settings tab: kicker, title and subtitle.
ColumnLayout {
    property alias kicker: kickerText.text
    property alias title: titleText.text
    property alias subtitle: subtitleText.text
    spacing: 6

    Text {
        id: kickerText
        visible: text !== ""
        color: Theme.primary
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 1.2
    }
    Text {
        id: titleText
        Layout.fillWidth: true
        visible: text !== ""
        color: Theme.text
        font.family: Theme.fontDisplay
        font.pixelSize: Theme.fontSizeTitle
        font.bold: true
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        id: subtitleText
        Layout.fillWidth: true
        visible: text !== ""
        color: Theme.muted
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSize
        wrapMode: Text.Wrap
        lineHeight: 1.2
    }
}
