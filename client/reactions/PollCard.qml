import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Murmela.Controls
import Murmela.Reactions
// The poll of a channel message: the question, the meta line, one bar per option filled to its share
// (clicking it votes), and the voters line. Every option waits while a vote runs and once it is closed.
Rectangle {
    id: card
    objectName: "pollCard"
    property string channelId: ""
    property string messageId: ""
    property var poll: ({})
    readonly property alias viewModel: pollModel

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 24
    radius: Theme.radius
    color: Theme.surfaceLow
    border.color: Theme.ghostLine

    PollCardViewModel {
        id: pollModel
        channelId: card.channelId
        messageId: card.messageId
        poll: card.poll || ({})
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        Text {
            objectName: "pollQuestion"
            Layout.fillWidth: true
            text: pollModel.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.bold: true
            font.pixelSize: Theme.fontSize
        }
        Text {
            objectName: "pollMeta"
            Layout.fillWidth: true
            text: pollModel.metaText
            color: Theme.muted
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
        }
        Repeater {
            model: pollModel.options
            delegate: T.AbstractButton {
                id: option
                required property var modelData
                objectName: "pollOption:" + modelData.id
                Layout.fillWidth: true
                implicitHeight: 36
                enabled: !pollModel.closed && !pollModel.voting
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                checkable: false
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label + ", " + modelData.countText
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: pollModel.castVote(modelData.id)

                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: Theme.surfaceHigh
                    border.width: 1
                    border.color: option.modelData.selected ? Theme.primaryStrong
                                : option.modelData.leading ? Theme.warning : Theme.ghostLine
                    clip: true
                    Rectangle {
                        objectName: "pollFill"
                        width: parent.width * option.modelData.percent / 100
                        height: parent.height
                        radius: Theme.radiusSmall
                        color: option.modelData.selected ? Theme.mentionSurface : Theme.surfaceHighest
                    }
                    FocusRing { control: option }
                }
                contentItem: RowLayout {
                    spacing: 8
                    Icon {
                        visible: option.modelData.selected
                        name: "check"
                        size: Theme.iconSizeSmall
                        color: Theme.primary
                    }
                    Text {
                        Layout.fillWidth: true
                        text: option.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: option.enabled || option.modelData.selected ? Theme.text : Theme.muted
                        font.bold: option.modelData.leading
                    }
                    Text {
                        objectName: "pollCount"
                        text: option.modelData.countText
                        color: Theme.muted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
                leftPadding: 10
                rightPadding: 10
            }
        }
        Text {
            objectName: "pollTotal"
            text: pollModel.totalText
            color: Theme.muted
            font.pixelSize: Theme.fontSizeSmall
        }
    }
}
