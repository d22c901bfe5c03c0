import QtQuick
import QtQuick.Controls.Basic
import Murmela.Controls
import Murmela.Composer
// A message field driven by a DraftEditor: reports edits and caret moves, takes back the text the editor
// sets, and hands the keys to it first. Grows with its text up to a few lines.
ScrollView {
    id: root
    property var editor
    property alias placeholderText: area.placeholderText
    property alias area: area
    // Returns true when it took the paste (files become attachments).
    property var pasteHandler: null
    property int maximumHeight: 180
    signal submitted()
    signal cancelled()

    implicitHeight: Math.min(area.implicitHeight, maximumHeight)
    clip: true
    function focusField() { area.forceActiveFocus() }

    InputArea {
        id: area
        objectName: "draftField"
        property bool syncing: false
        // The box around the field draws the frame and the focus.
        background: null
        padding: 6
        leftPadding: 10
        rightPadding: 6
        textFormat: TextEdit.PlainText
        onTextChanged: if (!syncing && root.editor) root.editor.edit(text, selectionStart)
        onCursorPositionChanged: if (!syncing && root.editor) root.editor.moveCaret(selectionStart)
        Keys.onPressed: event => {
            if (!root.editor)
                return
            if (event.matches(StandardKey.Paste) && root.pasteHandler && root.pasteHandler()) {
                event.accepted = true
                return
            }
            const result = root.editor.handleKey(event.key, event.modifiers)
            if (result === DraftEditor.Handled) {
                event.accepted = true
            } else if (result === DraftEditor.Submit) {
                event.accepted = true
                root.submitted()
            } else if (result === DraftEditor.Cancel) {
                event.accepted = true
                root.cancelled()
            }
        }
        Component.onCompleted: if (root.editor) { syncing = true; text = root.editor.text; syncing = false }
        Connections {
            target: root.editor
            function onReplaceText(text, caret) {
                area.syncing = true
                if (area.text !== text)
                    area.text = text
                area.cursorPosition = Math.min(caret, area.length)
                area.syncing = false
                // Typing that came in before the next frame keeps its own caret.
                Qt.callLater(() => {
                    if (area.text !== text)
                        return
                    area.cursorPosition = Math.min(caret, area.length)
                    if (root.enabled)
                        area.forceActiveFocus()
                })
            }
        }
    }
}
