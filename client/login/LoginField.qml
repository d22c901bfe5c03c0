import QtQuick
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
    InputField {
        id: input
        objectName: field.objectName + "Input"
        width: field.width
        invalid: field.invalid
        onTextEdited: field.edited(text)
        HintToolTip {
            visible: field.hint.length > 0 && input.hovered
            text: field.hint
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
