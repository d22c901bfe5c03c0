import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
// A modal card over the whole window: kicker, title, body, then the dialog's own content. Escape and a
// press on the backdrop close it unless `locked` (while a request runs).
Popup {
    id: card
    property string kicker: ""
    property string title: ""
    property string body: ""
    property bool locked: false
    default property alias content: slot.data

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    modal: true
    focus: true
    padding: 20
    closePolicy: locked ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.surfacePanel
        border.color: Theme.ghostLine
    }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            visible: text !== ""
            text: card.kicker
            color: Theme.primary
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
            font.bold: true
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        Text {
            Layout.fillWidth: true
            text: card.title
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSizeTitle
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: card.body
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
            lineHeight: 1.2
        }
        ColumnLayout {
            id: slot
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10
        }
    }
}
