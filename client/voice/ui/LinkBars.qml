import QtQuick
import Murmela.Controls
// A link-quality badge: four rising bars, as many lit as the badge says; offline shows all four in the
// offline look. The tooltip shows on hover and is what a screen reader says.
Item {
    id: root
    property var badge: ({})
    readonly property string variant: badge.variant || "neutral"
    readonly property int bars: badge.bars || 0
    implicitWidth: 4 * 4 + 3 * 2
    implicitHeight: 14
    Accessible.role: Accessible.Indicator
    Accessible.name: badge.tooltip || ""

    Row {
        anchors.bottom: parent.bottom
        spacing: 2
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.bottom: parent.bottom
                width: 4
                height: 5 + index * 3
                radius: 1
                color: root.variant === "offline" ? Theme.danger
                     : index < root.bars ? (root.variant === "online" ? Theme.success : Theme.mutedStrong)
                     : Theme.surfaceHighest
            }
        }
    }
    HoverHandler { id: hover }
    HintToolTip { text: root.badge.tooltip || ""; visible: hover.hovered }
}
