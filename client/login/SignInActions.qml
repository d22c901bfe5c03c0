import QtQuick
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Controls
import Murmela.Login
// The foot of the form: the error, the submit button, the switch to the other mode and the version.
Column {
    id: actions
    required property SignInViewModel viewModel
    spacing: 16

    Text {
        objectName: "formError"
        visible: actions.viewModel.error.length > 0
        width: actions.width
        text: actions.viewModel.error
        wrapMode: Text.Wrap
        color: Theme.danger
        font.pixelSize: Theme.fontSize
        font.family: Theme.fontFamily
    }

    Button {
        id: submit
        objectName: "submitButton"
        width: actions.width
        height: 44
        enabled: !actions.viewModel.busy
        text: actions.viewModel.busy ? I18n.t("login.submit.loading")
              : actions.viewModel.registerMode ? I18n.t("login.submit.register") : I18n.t("login.submit.login")
        onClicked: actions.viewModel.submit()
        contentItem: Text {
            text: submit.text
            color: Theme.onAccent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Theme.fontSize
            font.family: Theme.fontFamily
            font.bold: true
        }
        background: Rectangle {
            radius: Theme.radius
            color: submit.enabled ? (submit.hovered ? Qt.lighter(Theme.accent, 1.1) : Theme.accent)
                                  : Theme.surfaceRaised
        }
    }

    Row {
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: actions.viewModel.registerMode ? I18n.t("login.switch.loginPrefix") : I18n.t("login.switch.registerPrefix")
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            font.family: Theme.fontFamily
        }
        AbstractButton {
            id: switchMode
            objectName: "switchModeButton"
            implicitWidth: switchLabel.implicitWidth
            implicitHeight: switchLabel.implicitHeight + 8
            onClicked: actions.viewModel.switchMode()
            contentItem: Text {
                id: switchLabel
                text: actions.viewModel.registerMode ? I18n.t("login.switch.loginAction") : I18n.t("login.switch.registerAction")
                color: Theme.accent
                font.pixelSize: Theme.fontSizeSmall
                font.family: Theme.fontFamily
                font.bold: true
                font.underline: switchMode.hovered
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Text {
        text: "v" + actions.viewModel.appVersion
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
    }
}
