import QtQuick
import QtQuick.Controls.Basic
import Murmela.Controls
// One labelled text field of the sign-in card.
Column {
    id: field
    property alias label: caption.text
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias echoMode: input.echoMode
    property alias input: input
    property bool invalid: false
    property string hint: ""
    signal edited(string text)
    spacing: 6

    Text {
        id: caption
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
        font.bold: true
    }
    TextField {
        id: input
        objectName: field.objectName + "Input"
        width: field.width
        color: Theme.text
        placeholderTextColor: Theme.textMuted
        selectByMouse: true
        font.pixelSize: Theme.fontSize
        font.family: Theme.fontFamily
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        onTextEdited: field.edited(text)
        ToolTip.visible: field.hint.length > 0 && hovered
        ToolTip.text: field.hint
        background: Rectangle {
            radius: Theme.radius
            color: Theme.background
            border.width: 1
            border.color: field.invalid ? Theme.danger : input.activeFocus ? Theme.accent : Theme.border
        }
    }
    Text {
        visible: field.hint.length > 0
        width: field.width
        text: field.hint
        wrapMode: Text.Wrap
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
    }
}
