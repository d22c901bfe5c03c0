import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.I18n
// A modal question with a confirm and a cancel button, drawn in the window so that it looks the same
// everywhere; Escape cancels and Enter confirms.
Popup {
    id: dialog
    objectName: "confirmDialog"
    property string title: ""
    property string text: ""
    property string confirmText: I18n.t("common.delete")
    property bool destructive: true
    signal accepted()
    signal rejected()

    function accept() {
        close()
        accepted()
    }
    function reject() {
        close()
        rejected()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.NoAutoClose
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { color: Theme.surfacePanel; radius: Theme.radius; border.color: Theme.border }

    contentItem: ColumnLayout {
        spacing: 12
        Keys.onEscapePressed: dialog.reject()
        Keys.onReturnPressed: dialog.accept()
        Keys.onEnterPressed: dialog.accept()
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.title
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "confirmText"
            Layout.fillWidth: true
            text: dialog.text
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            ActionButton {
                objectName: "confirmCancel"
                text: I18n.t("common.cancel")
                kind: "ghost"
                onClicked: dialog.reject()
            }
            ActionButton {
                objectName: "confirmAccept"
                text: dialog.confirmText
                kind: dialog.destructive ? "danger" : "primary"
                onClicked: dialog.accept()
            }
        }
    }
    onOpened: contentItem.forceActiveFocus()
}
