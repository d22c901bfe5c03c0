import QtQuick
import Murmela.Core
import Murmela.Controls
// Toasts in order of arrival; a click removes one.
Column {
    id: stack
    spacing: Theme.spacing
    width: 360

    Repeater {
        model: ToastStore
        delegate: Rectangle {
            id: toast
            required property string toastId
            required property string message
            required property string type
            objectName: "toast-" + type
            // Screen readers announce it; a plain Text is not exposed to them.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: message
            width: stack.width
            height: row.implicitHeight + 20
            radius: Theme.radius
            color: Theme.surfaceRaised
            border.color: type === "error" ? Theme.danger : type === "success" ? Theme.success : Theme.info

            Row {
                id: row
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                Rectangle {
                    width: 24; height: 24; radius: 12
                    color: toast.border.color
                    Text {
                        anchors.centerIn: parent
                        text: toast.type === "success" ? "OK" : toast.type === "error" ? "!" : "i"
                        color: Theme.textOnAccent
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
                Text {
                    width: parent.width - 34
                    anchors.verticalCenter: parent.verticalCenter
                    text: toast.message
                    color: Theme.text
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontSize
                    font.family: Theme.fontFamily
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: ToastStore.remove(toast.toastId)
            }
        }
    }
}
