import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// One member in the list: avatar with a presence dot, the label in the member's name colour, a bot
// badge and the status line. Enter or Space activates it like a click.
Item {
    id: card
    required property string userId
    required property string label
    required property string avatarUrl
    required property string status
    required property string statusLabel
    required property string statusLine
    required property string nameColor
    required property bool isBot
    signal activated()
    signal contextRequested(real x, real y)

    objectName: "memberCard-" + userId
    implicitHeight: 44
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label + ", " + statusLine
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()

    function presenceColor(s) {
        return s === "online" ? Theme.statusOnline : s === "idle" ? Theme.statusIdle
             : s === "dnd" ? Theme.statusDnd : Theme.statusOffline
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: mouse.pressed ? Theme.pressed : mouse.containsMouse || card.activeFocus ? Theme.hover : "transparent"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: event => {
            if (event.button === Qt.RightButton)
                card.contextRequested(event.x, event.y)
            else
                card.activated()
        }
    }
    RowLayout {
        anchors { fill: parent; leftMargin: 6; rightMargin: 6 }
        spacing: 10
        Item {
            implicitWidth: 32
            implicitHeight: 32
            opacity: card.status === "offline" ? 0.55 : 1
            Avatar {
                name: card.label
                source: card.avatarUrl
                size: 32
            }
            Rectangle {
                objectName: "presenceDot"
                anchors { right: parent.right; bottom: parent.bottom; margins: -2 }
                width: 13
                height: 13
                radius: 6.5
                color: card.presenceColor(card.status)
                border.color: Theme.surfacePanel
                border.width: 2
                HoverHandler { id: dotHover }
                HintToolTip {
                    visible: dotHover.hovered
                    text: card.statusLabel
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            opacity: card.status === "offline" ? 0.6 : 1
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "memberLabel"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                    text: card.label
                    textFormat: Text.PlainText
                    color: card.nameColor !== "" ? card.nameColor : Theme.text
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: card.isBot
                    implicitWidth: botText.implicitWidth + 8
                    implicitHeight: 16
                    radius: 4
                    color: Theme.primaryStrong
                    Text {
                        id: botText
                        anchors.centerIn: parent
                        text: I18n.t("common.botBadge")
                        color: Theme.textOnAccent
                        font.family: Theme.fontBody
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
            Text {
                objectName: "memberStatusLine"
                Layout.fillWidth: true
                text: card.statusLine
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideRight
            }
        }
    }
}
