import QtQuick
// The small upper-case heading over a group of rows.
Text {
    color: Theme.muted
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSizeKicker
    font.bold: true
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 1.2
    elide: Text.ElideRight
}
