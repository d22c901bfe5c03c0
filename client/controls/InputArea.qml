import QtQuick
import QtQuick.Templates as T
// A text field of several lines, in the same style as InputField.
T.TextArea {
    id: area
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding, placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding, placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 10
    leftPadding: 12
    rightPadding: 12
    color: enabled ? Theme.text : Theme.textDisabled
    placeholderTextColor: Theme.muted
    selectionColor: Theme.textSelection
    selectedTextColor: Theme.text
    selectByMouse: true
    hoverEnabled: true
    wrapMode: TextEdit.Wrap
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSize
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    Text {
        id: placeholder
        x: area.leftPadding
        y: area.topPadding
        width: area.width - (area.leftPadding + area.rightPadding)
        text: area.placeholderText
        font: area.font
        color: area.placeholderTextColor
        wrapMode: Text.Wrap
        visible: !area.length && !area.preeditText
    }
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 76
        radius: Theme.radiusSmall
        color: area.enabled ? Theme.surfaceLow : Theme.surfaceHigh
        border.width: area.activeFocus ? Theme.focusRingWidth : 1
        border.color: area.activeFocus ? Theme.focus : area.hovered ? Theme.ghostLineStrong : Theme.ghostLine
    }
}
