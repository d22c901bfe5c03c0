import QtQuick
import Murmela.I18n
import Murmela.Login
// The credentials: the name or e-mail to sign in with, and the password that both modes ask for.
// Enter in the password submits.
Column {
    id: fields
    required property SignInViewModel viewModel
    spacing: 16

    LoginField {
        objectName: "identifierField"
        visible: !fields.viewModel.registerMode
        width: fields.width
        label: I18n.t("login.field.identifier")
        placeholderText: I18n.t("login.placeholder.identifier")
        text: fields.viewModel.identifier
        invalid: fields.viewModel.invalidFields.indexOf("identifier") >= 0
        onEdited: (value) => fields.viewModel.identifier = value
    }
    LoginField {
        objectName: "passwordField"
        width: fields.width
        label: I18n.t("login.field.password")
        placeholderText: fields.viewModel.registerMode ? I18n.t("login.placeholder.passwordRegister")
                                                       : I18n.t("login.placeholder.passwordLogin")
        echoMode: TextInput.Password
        text: fields.viewModel.password
        invalid: fields.viewModel.invalidFields.indexOf("password") >= 0
        onEdited: (value) => fields.viewModel.password = value
        input.onAccepted: fields.viewModel.submit()
    }
}
