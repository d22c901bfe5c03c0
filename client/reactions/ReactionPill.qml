import QtQuick
import QtQuick.Templates as T
import Murmela.Controls
// One reaction: its emoji (the picture of a custom one, else its name) and the count, marked when the
// user is among those who reacted.
T.AbstractButton {
    id: pill
    required property var reaction
    readonly property bool mine: reaction.mine === true

    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(26, content.implicitHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8
    topPadding: 2
    bottomPadding: 2
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: reaction.label
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Row {
        id: content
        spacing: 5
        EmojiGlyph {
            anchors.verticalCenter: parent.verticalCenter
            emoji: pill.reaction.emoji
            imageUrl: pill.reaction.imageUrl
            name: pill.reaction.name
            size: 16
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.reaction.count
            color: pill.mine ? Theme.primary : Theme.text
            font.pixelSize: Theme.fontSizeSmall
            font.bold: pill.mine
        }
    }
    background: Rectangle {
        radius: height / 2
        color: pill.mine ? Theme.mentionSurface : pill.hovered ? Theme.surfaceHighest : Theme.surfaceHigh
        border.width: 1
        border.color: pill.mine ? Theme.primaryStrong : Theme.ghostLine
        opacity: pill.enabled ? 1 : 0.6
        FocusRing { control: pill }
    }
    HintToolTip {
        visible: pill.hovered
        text: pill.reaction.name
    }
}
