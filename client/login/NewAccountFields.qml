import QtQuick
import Murmela.I18n
import Murmela.Login
// Registration: who the new account is (user name, display name, e-mail).
Column {
    id: fields
    required property SignInViewModel viewModel
    spacing: 16

    LoginField {
        objectName: "usernameField"
        width: fields.width
        label: I18n.t("login.field.username")
        placeholderText: I18n.t("login.placeholder.username")
        hint: I18n.t("login.usernameHint")
        text: fields.viewModel.username
        invalid: fields.viewModel.invalidFields.indexOf("username") >= 0
        input.maximumLength: 32
        onEdited: (value) => fields.viewModel.username = value
    }
    LoginField {
        objectName: "displayNameField"
        width: fields.width
        label: I18n.t("login.field.displayName")
        placeholderText: I18n.t("login.placeholder.displayName")
        text: fields.viewModel.displayName
        invalid: fields.viewModel.invalidFields.indexOf("displayName") >= 0
        input.maximumLength: 64
        onEdited: (value) => fields.viewModel.displayName = value
    }
    LoginField {
        objectName: "emailField"
        width: fields.width
        label: I18n.t("login.field.email")
        placeholderText: I18n.t("login.placeholder.email")
        text: fields.viewModel.email
        invalid: fields.viewModel.invalidFields.indexOf("email") >= 0
        onEdited: (value) => fields.viewModel.email = value
    }
}
