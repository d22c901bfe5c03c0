import QtQuick
// A small pill with a count ("99+" above 99); hidden at 0. `tone`: "accent", "alert" (mentions, asks for
// attention) or "neutral" (a plain count, such as the people in a voice room).
Rectangle {
    id: badge
    property int count: 0
    property string tone: "accent"
    readonly property string label: count > 99 ? "99+" : String(count)
    visible: count > 0
    implicitWidth: Math.max(18, badgeText.implicitWidth + 10)
    implicitHeight: 18
    radius: 9
    color: tone === "alert" ? Theme.alert : tone === "neutral" ? Theme.secondaryStrong : Theme.primaryStrong
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Text {
        id: badgeText
        anchors.centerIn: parent
        text: badge.label
        color: badge.tone === "alert" ? Theme.textOnAlert : badge.tone === "neutral" ? Theme.text : Theme.textOnAccent
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
    }
}
