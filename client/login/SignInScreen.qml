import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Login
// The sign-in and registration screen: a product panel beside the form card.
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

        // The product panel.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 260
            visible: screen.width > 860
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

                    Rectangle {
                        width: pill.implicitWidth + 20
                        height: pill.implicitHeight + 8
                        radius: height / 2
                        color: Theme.surfaceRaised
                        Text {
                            id: pill
                            anchors.centerIn: parent
                            text: vm.registerMode ? I18n.t("login.mode.register") : I18n.t("login.mode.welcomeBack")
                            color: Theme.accent
                            font.pixelSize: Theme.fontSizeSmall
                            font.family: Theme.fontFamily
                            font.bold: true
                        }
                    }
                    Text {
                        width: form.width
                        text: vm.registerMode ? I18n.t("login.title.register") : I18n.t("login.title.login")
                        wrapMode: Text.Wrap
                        color: Theme.text
                        font.pixelSize: 26
                        font.family: Theme.fontFamily
                        font.bold: true
                    }
                    Text {
                        width: form.width
                        text: vm.registerMode ? I18n.t("login.subtitle.register") : I18n.t("login.subtitle.login")
                        wrapMode: Text.Wrap
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSize
                        font.family: Theme.fontFamily
                    }

                    LoginField {
                        objectName: "usernameField"
                        visible: vm.registerMode
                        width: form.width
                        label: I18n.t("login.field.username")
                        placeholderText: I18n.t("login.placeholder.username")
                        hint: I18n.t("login.usernameHint")
                        text: vm.username
                        invalid: vm.invalidFields.indexOf("username") >= 0
                        input.maximumLength: 32
                        onEdited: (value) => vm.username = value
                    }
                    LoginField {
                        objectName: "displayNameField"
                        visible: vm.registerMode
                        width: form.width
                        label: I18n.t("login.field.displayName")
                        placeholderText: I18n.t("login.placeholder.displayName")
                        text: vm.displayName
                        invalid: vm.invalidFields.indexOf("displayName") >= 0
                        input.maximumLength: 64
                        onEdited: (value) => vm.displayName = value
                    }
                    LoginField {
                        objectName: "emailField"
                        visible: vm.registerMode
                        width: form.width
                        label: I18n.t("login.field.email")
                        placeholderText: I18n.t("login.placeholder.email")
                        text: vm.email
                        invalid: vm.invalidFields.indexOf("email") >= 0
                        onEdited: (value) => vm.email = value
                    }
                    LoginField {
                        objectName: "identifierField"
                        visible: !vm.registerMode
                        width: form.width
                        label: I18n.t("login.field.identifier")
                        placeholderText: I18n.t("login.placeholder.identifier")
                        text: vm.identifier
                        invalid: vm.invalidFields.indexOf("identifier") >= 0
                        onEdited: (value) => vm.identifier = value
                    }
                    LoginField {
                        objectName: "passwordField"
                        width: form.width
                        label: I18n.t("login.field.password")
                        placeholderText: vm.registerMode ? I18n.t("login.placeholder.passwordRegister")
                                                         : I18n.t("login.placeholder.passwordLogin")
                        echoMode: TextInput.Password
                        text: vm.password
                        invalid: vm.invalidFields.indexOf("password") >= 0
                        onEdited: (value) => vm.password = value
                        input.onAccepted: vm.submit()
                    }

                    // The agreements of a new account.
                    Column {
                        objectName: "agreements"
                        visible: vm.registerMode
                        width: form.width
                        spacing: 8
                        Text {
                            text: I18n.t("login.legal.title")
                            color: Theme.text
                            font.pixelSize: Theme.fontSize
                            font.family: Theme.fontFamily
                            font.bold: true
                        }
                        Text {
                            width: parent.width
                            text: I18n.t("login.legal.subtitle")
                            wrapMode: Text.Wrap
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            font.family: Theme.fontFamily
                        }
                        Text {
                            visible: vm.legalLoading
                            text: I18n.t("login.legal.loading")
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            font.family: Theme.fontFamily
                        }
                        Text {
                            objectName: "legalError"
                            visible: vm.legalError.length > 0
                            width: parent.width
                            text: vm.legalError
                            wrapMode: Text.Wrap
                            color: Theme.danger
                            font.pixelSize: Theme.fontSizeSmall
                            font.family: Theme.fontFamily
                        }
                        Repeater {
                            model: vm.requiredDocuments
                            delegate: Rectangle {
                                required property var modelData
                                width: form.width
                                height: docRow.implicitHeight + 20
                                radius: Theme.radius
                                color: Theme.background
                                border.color: Theme.border
                                RowLayout {
                                    id: docRow
                                    anchors { fill: parent; margins: 10 }
                                    spacing: 8
                                    CheckBox {
                                        objectName: "legalCheck_" + modelData.slug
                                        Layout.alignment: Qt.AlignTop
                                        checked: modelData.accepted
                                        onToggled: vm.setAccepted(modelData.slug, checked)
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Text {
                                            Layout.fillWidth: true
                                            text: modelData.title
                                            wrapMode: Text.Wrap
                                            color: Theme.text
                                            font.pixelSize: Theme.fontSize
                                            font.family: Theme.fontFamily
                                            font.bold: true
                                        }
                                        Text {
                                            Layout.fillWidth: true
                                            text: modelData.summary
                                            wrapMode: Text.Wrap
                                            color: Theme.textMuted
                                            font.pixelSize: Theme.fontSizeSmall
                                            font.family: Theme.fontFamily
                                        }
                                        Text {
                                            text: I18n.t("login.legal.version", { value: modelData.updatedAt })
                                            color: Theme.textMuted
                                            font.pixelSize: Theme.fontSizeSmall
                                            font.family: Theme.fontFamily
                                        }
                                    }
                                    Button {
                                        id: openButton
                                        objectName: "legalOpen_" + modelData.slug
                                        Layout.alignment: Qt.AlignTop
                                        text: I18n.t("login.legal.open")
                                        onClicked: vm.openAgreement(modelData.slug)
                                        contentItem: Text {
                                            text: openButton.text
                                            color: Theme.text
                                            font.pixelSize: Theme.fontSizeSmall
                                            font.family: Theme.fontFamily
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                        }
                                        background: Rectangle {
                                            radius: Theme.radius
                                            color: openButton.hovered ? Theme.hover : Theme.surfaceRaised
                                            border.color: Theme.border
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "formError"
                        visible: vm.error.length > 0
                        width: form.width
                        text: vm.error
                        wrapMode: Text.Wrap
                        color: Theme.danger
                        font.pixelSize: Theme.fontSize
                        font.family: Theme.fontFamily
                    }

                    Button {
                        id: submit
                        objectName: "submitButton"
                        width: form.width
                        height: 44
                        enabled: !vm.busy
                        text: vm.busy ? I18n.t("login.submit.loading")
                                      : vm.registerMode ? I18n.t("login.submit.register") : I18n.t("login.submit.login")
                        onClicked: vm.submit()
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
                            text: vm.registerMode ? I18n.t("login.switch.loginPrefix") : I18n.t("login.switch.registerPrefix")
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            font.family: Theme.fontFamily
                        }
                        AbstractButton {
                            id: switchMode
                            objectName: "switchModeButton"
                            implicitWidth: switchLabel.implicitWidth
                            implicitHeight: switchLabel.implicitHeight + 8
                            onClicked: vm.switchMode()
                            contentItem: Text {
                                id: switchLabel
                                text: vm.registerMode ? I18n.t("login.switch.loginAction") : I18n.t("login.switch.registerAction")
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
                        text: "v" + vm.appVersion
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                        font.family: Theme.fontFamily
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
