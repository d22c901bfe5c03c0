import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// The product panel beside the form: name, promise and the three features.
Rectangle {
    radius: Theme.radius * 2
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        anchors { fill: parent; margins: 40 }
        spacing: 16
        Text {
            text: I18n.t("login.hero.product")
            color: Theme.accent
            font.pixelSize: Theme.fontSizeSmall
            font.family: Theme.fontFamily
            font.bold: true
            font.capitalization: Font.AllUppercase
        }
        Text {
            text: "Murmela"
            color: Theme.text
            font.pixelSize: 40
            font.family: Theme.fontFamily
            font.bold: true
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("login.hero.title")
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: 22
            font.family: Theme.fontFamily
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("login.hero.body")
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontSize
            font.family: Theme.fontFamily
        }
        Item { Layout.preferredHeight: 8 }
        Repeater {
            model: [
                { number: "01", title: I18n.t("login.hero.feature.security.title"), body: I18n.t("login.hero.feature.security.body") },
                { number: "02", title: I18n.t("login.hero.feature.chat.title"), body: I18n.t("login.hero.feature.chat.body") },
                { number: "03", title: I18n.t("login.hero.feature.voice.title"), body: I18n.t("login.hero.feature.voice.body") }
            ]
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 14
                Text {
                    Layout.alignment: Qt.AlignTop
                    text: modelData.number
                    color: Theme.accent
                    font.pixelSize: 18
                    font.family: Theme.fontFamily
                    font.bold: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        text: modelData.title
                        color: Theme.text
                        font.pixelSize: Theme.fontSize
                        font.family: Theme.fontFamily
                        font.bold: true
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.body
                        wrapMode: Text.Wrap
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                        font.family: Theme.fontFamily
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
