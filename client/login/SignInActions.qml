import QtQuick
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

    ActionButton {
        objectName: "submitButton"
        width: actions.width
        height: 44
        kind: "primary"
        font.pixelSize: Theme.fontSize
        enabled: !actions.viewModel.busy
        text: actions.viewModel.busy ? I18n.t("login.submit.loading")
              : actions.viewModel.registerMode ? I18n.t("login.submit.register") : I18n.t("login.submit.login")
        onClicked: actions.viewModel.submit()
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
        ActionButton {
            objectName: "switchModeButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            text: actions.viewModel.registerMode ? I18n.t("login.switch.loginAction") : I18n.t("login.switch.registerAction")
            onClicked: actions.viewModel.switchMode()
        }
    }

    Text {
        text: "v" + actions.viewModel.appVersion
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
    }
}
