import QtQuick
import Murmela.I18n
import Murmela.Controls
import Murmela.Login
// Registration: the agreements a new account accepts, as the legal catalog lists them.
Column {
    id: agreements
    required property SignInViewModel viewModel
    objectName: "agreements"
    spacing: 8
    Text {
        text: I18n.t("login.legal.title")
        color: Theme.text
        font.pixelSize: Theme.fontSize
        font.family: Theme.fontFamily
        font.bold: true
    }
    Text {
        width: agreements.width
        text: I18n.t("login.legal.subtitle")
        wrapMode: Text.Wrap
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
    }
    Text {
        visible: agreements.viewModel.legalLoading
        text: I18n.t("login.legal.loading")
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
    }
    Text {
        objectName: "legalError"
        visible: agreements.viewModel.legalError.length > 0
        width: agreements.width
        text: agreements.viewModel.legalError
        wrapMode: Text.Wrap
        color: Theme.danger
        font.pixelSize: Theme.fontSizeSmall
        font.family: Theme.fontFamily
    }
    Repeater {
        model: agreements.viewModel.requiredDocuments
        delegate: AgreementRow {
            required property var modelData
            width: agreements.width
            document: modelData
            onAcceptToggled: accepted => agreements.viewModel.setAccepted(modelData.slug, accepted)
            onOpenRequested: agreements.viewModel.openAgreement(modelData.slug)
        }
    }
}
