import QtQuick
// A small pill with a count ("99+" above 99); hidden at 0.
Rectangle {
    id: badge
    property int count: 0
    property color fill: Theme.primaryStrong
    readonly property string label: count > 99 ? "99+" : String(count)
    visible: count > 0
    implicitWidth: Math.max(18, badgeText.implicitWidth + 10)
    implicitHeight: 18
    radius: 9
    color: fill
    Text {
        id: badgeText
        anchors.centerIn: parent
        text: badge.label
        color: Theme.onAccent
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
    }
}
