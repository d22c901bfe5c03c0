import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.Controls
import Murmela.Login
// The sign-in and registration screen: a product panel beside the form card. Signing in asks for the
// credentials; registering adds the new account's fields and the agreements.
Rectangle {
    id: screen
    objectName: "signInScreen"
    color: Theme.background

    property alias viewModel: vm

    SignInViewModel {
        id: vm
        objectName: "signInViewModel"
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 32

        SignInHero {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 260
            visible: screen.width > 860
        }

        // The form card.
        Rectangle {
            Layout.preferredWidth: 440
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignHCenter
            radius: Theme.radius * 2
            color: Theme.surface
            border.color: Theme.border

            Flickable {
                id: cardFlick
                anchors { fill: parent; margins: 32 }
                contentHeight: form.implicitHeight
                clip: true
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: form
                    width: cardFlick.width
                    spacing: 16

                    SignInHeading {
                        width: form.width
                        registerMode: vm.registerMode
                    }
                    NewAccountFields {
                        visible: vm.registerMode
                        width: form.width
                        viewModel: vm
                    }
                    CredentialFields {
                        width: form.width
                        viewModel: vm
                    }
                    AgreementsStep {
                        visible: vm.registerMode
                        width: form.width
                        viewModel: vm
                    }
                    SignInActions {
                        width: form.width
                        viewModel: vm
                    }
                }
            }
        }
    }

    AgreementDialog {
        objectName: "agreementDialog"
        anchors.fill: parent
        document: vm.openDocument
        onCloseRequested: vm.closeAgreement()
    }
}
