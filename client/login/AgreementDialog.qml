import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Controls
// The full text of one agreement over the sign-in screen.
Rectangle {
    id: overlay
    property var document: null
    signal closeRequested()
    color: Theme.scrim
    visible: document !== null

    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 620)
        height: Math.min(parent.height - 48, 640)
        radius: Theme.radius * 2
        color: Theme.surface
        border.color: Theme.border

        Flickable {
            id: flick
            anchors { fill: parent; margins: 24; bottomMargin: 72 }
            contentHeight: body.implicitHeight
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: body
                width: flick.width
                spacing: 10
                Text {
                    text: overlay.document ? overlay.document.eyebrow : ""
                    color: Theme.accent
                    font.pixelSize: Theme.fontSizeSmall
                    font.family: Theme.fontFamily
                    font.bold: true
                    font.capitalization: Font.AllUppercase
                }
                Text {
                    width: parent.width
                    text: overlay.document ? overlay.document.title : ""
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: 22
                    font.family: Theme.fontFamily
                    font.bold: true
                }
                Text {
                    width: parent.width
                    text: overlay.document ? overlay.document.summary : ""
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSize
                    font.family: Theme.fontFamily
                }
                Text {
                    text: overlay.document ? I18n.t("login.legal.version", { value: overlay.document.updatedAt }) : ""
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    font.family: Theme.fontFamily
                }
                Repeater {
                    model: overlay.document ? overlay.document.sections : []
                    delegate: Column {
                        required property var modelData
                        width: body.width
                        spacing: 6
                        topPadding: 8
                        Text {
                            width: parent.width
                            text: modelData.title
                            wrapMode: Text.Wrap
                            color: Theme.text
                            font.pixelSize: Theme.fontSize + 2
                            font.family: Theme.fontFamily
                            font.bold: true
                        }
                        Repeater {
                            model: modelData.paragraphs
                            delegate: Text {
                                required property string modelData
                                width: body.width
                                text: modelData
                                wrapMode: Text.Wrap
                                color: Theme.text
                                font.pixelSize: Theme.fontSize
                                font.family: Theme.fontFamily
                            }
                        }
                        Repeater {
                            model: modelData.bullets
                            delegate: Text {
                                required property string modelData
                                width: body.width
                                leftPadding: 12
                                text: "• " + modelData
                                wrapMode: Text.Wrap
                                color: Theme.text
                                font.pixelSize: Theme.fontSize
                                font.family: Theme.fontFamily
                            }
                        }
                    }
                }
            }
        }

        ActionButton {
            objectName: "agreementCloseButton"
            anchors { right: parent.right; bottom: parent.bottom; margins: 20 }
            text: I18n.t("common.close")
            onClicked: overlay.closeRequested()
        }
    }
}
