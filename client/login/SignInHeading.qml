import QtQuick
import Murmela.I18n
import Murmela.Controls
// The top of the form card: the mode's pill, title and subtitle.
Column {
    id: heading
    property bool registerMode: false
    spacing: 16

    Rectangle {
        width: pill.implicitWidth + 20
        height: pill.implicitHeight + 8
        radius: height / 2
        color: Theme.surfaceRaised
        Text {
            id: pill
            anchors.centerIn: parent
            text: heading.registerMode ? I18n.t("login.mode.register") : I18n.t("login.mode.welcomeBack")
            color: Theme.accent
            font.pixelSize: Theme.fontSizeSmall
            font.family: Theme.fontFamily
            font.bold: true
        }
    }
    Text {
        width: heading.width
        text: heading.registerMode ? I18n.t("login.title.register") : I18n.t("login.title.login")
        wrapMode: Text.Wrap
        color: Theme.text
        font.pixelSize: 26
        font.family: Theme.fontFamily
        font.bold: true
    }
    Text {
        width: heading.width
        text: heading.registerMode ? I18n.t("login.subtitle.register") : I18n.t("login.subtitle.login")
        wrapMode: Text.Wrap
        color: Theme.textMuted
        font.pixelSize: Theme.fontSize
        font.family: Theme.fontFamily
    }
}
