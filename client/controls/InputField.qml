import QtQuick
import QtQuick.Templates as T
// A one-line text field. The border shows keyboard focus; `invalid` marks it in the danger colour.
T.TextField {
    id: field
    property bool invalid: false
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: 8
    leftPadding: 12
    rightPadding: 12
    color: enabled ? Theme.text : Theme.textDisabled
    placeholderTextColor: Theme.muted
    selectionColor: Theme.textSelection
    selectedTextColor: Theme.text
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    hoverEnabled: true
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSize
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    Text {
        id: placeholder
        x: field.leftPadding
        y: field.topPadding
        width: field.width - (field.leftPadding + field.rightPadding)
        height: field.height - (field.topPadding + field.bottomPadding)
        text: field.placeholderText
        font: field.font
        color: field.placeholderTextColor
        verticalAlignment: field.verticalAlignment
        elide: Text.ElideRight
        visible: !field.length && !field.preeditText
    }
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 38
        radius: Theme.radiusSmall
        color: field.enabled ? Theme.surfaceLow : Theme.surfaceHigh
        border.width: field.activeFocus || field.invalid ? Theme.focusRingWidth : 1
        border.color: field.invalid ? Theme.danger : field.activeFocus ? Theme.focus
                    : field.hovered ? Theme.ghostLineStrong : Theme.ghostLine
    }
}
