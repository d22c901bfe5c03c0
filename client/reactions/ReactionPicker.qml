import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Reactions
// The emoji picker of a tray: the quick unicode emoji, then the custom emoji of the tray's source. A press
// outside it or Escape closes it.
Popup {
    id: picker
    objectName: "reactionPicker"
    required property ReactionTrayViewModel tray

    y: 4
    width: 340
    height: Math.min(implicitHeight, 420)
    margins: 8
    padding: 12
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Component.onCompleted: open()
    onClosed: tray.closePicker()

    background: Rectangle {
        radius: Theme.radius
        color: Theme.surfacePanel
        border.color: Theme.ghostLineStrong
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        text: I18n.t("chat.reactionPicker.title")
                        color: Theme.text
                        font.family: Theme.fontDisplay
                        font.pixelSize: Theme.fontSize
                        font.bold: true
                    }
                    Text {
                        Layout.fillWidth: true
                        text: I18n.t("chat.reactionPicker.subtitle")
                        color: Theme.muted
                        font.pixelSize: Theme.fontSizeSmall
                        wrapMode: Text.Wrap
                    }
                }
                IconButton {
                    objectName: "reactionPickerClose"
                    Layout.alignment: Qt.AlignTop
                    iconName: "x"
                    iconSize: Theme.iconSizeSmall
                    toolTip: I18n.t("common.close")
                    onClicked: picker.close()
                }
            }

            SectionLabel { text: I18n.t("chat.reactionPicker.unicodeTitle") }
            Grid {
                objectName: "reactionPickerUnicode"
                Layout.fillWidth: true
                columns: 8
                spacing: 2
                Accessible.role: Accessible.Grouping
                Accessible.name: I18n.t("chat.reactionPicker.unicodeAria")
                Repeater {
                    model: picker.tray.quickEmoji
                    delegate: EmojiButton {
                        required property string modelData
                        required property int index
                        objectName: "pickEmoji:" + index
                        // Focus starts on the first emoji so that the keyboard can pick at once.
                        focus: index === 0
                        Accessible.name: I18n.t("chat.reactionPicker.pickEmoji", { emoji: modelData })
                        tipText: modelData
                        EmojiGlyph { anchors.centerIn: parent; emoji: modelData; size: 20 }
                        onClicked: picker.tray.pickUnicode(modelData)
                    }
                }
            }

            SectionLabel {
                visible: picker.tray.customSource !== "none"
                text: I18n.t("chat.reactionPicker.customTitle")
            }
            Text {
                visible: picker.tray.customSource !== "none" && (picker.tray.customLoading || picker.tray.customEmoji.length === 0)
                text: picker.tray.customLoading ? I18n.t("chat.reactionPicker.loading") : I18n.t("chat.reactionPicker.empty")
                color: Theme.muted
                font.pixelSize: Theme.fontSizeSmall
            }
            Flow {
                objectName: "reactionPickerCustom"
                Layout.fillWidth: true
                visible: picker.tray.customSource !== "none" && !picker.tray.customLoading
                spacing: 4
                Accessible.role: Accessible.Grouping
                Accessible.name: I18n.t("chat.reactionPicker.customAria")
                Repeater {
                    model: picker.tray.customEmoji
                    delegate: EmojiButton {
                        required property var modelData
                        objectName: "pickCustom:" + modelData.id
                        width: customLabel.implicitWidth + 16
                        Accessible.name: modelData.toolTip
                        tipText: modelData.toolTip
                        onClicked: picker.tray.pickCustom(modelData.id)
                        Row {
                            id: customLabel
                            anchors.centerIn: parent
                            spacing: 6
                            EmojiGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                imageUrl: modelData.imageUrl
                                name: modelData.name
                                size: 20
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.isExternal && modelData.sourceServerName !== ""
                                      ? modelData.name + " · " + modelData.sourceServerName : modelData.name
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: Theme.fontSizeSmall
                            }
                        }
                    }
                }
            }
        }
    }

    component EmojiButton: AbstractButton {
        id: emojiButton
        property string tipText: ""
        width: 36
        height: 36
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: Theme.radiusSmall
            color: emojiButton.down ? Theme.pressed : emojiButton.hovered ? Theme.hover : "transparent"
            FocusRing { control: emojiButton }
        }
        HintToolTip {
            visible: emojiButton.hovered && emojiButton.tipText !== ""
            text: emojiButton.tipText
        }
    }
}
