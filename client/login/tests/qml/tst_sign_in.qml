import QtQuick
import QtTest
import Murmela.I18n
import Murmela.Core
import Murmela
Item {
    id: root
    width: 1280
    height: 1500

    Component {
        id: mainComponent
        Main {}
    }

    TestCase {
        id: test
        name: "SignInScreen"
        when: windowShown

        function typeInto(objectName, text) {
            const field = findChild(root, objectName)
            verify(field, objectName)
            // A screen that has just appeared may not be laid out yet.
            waitForItemPolished(field.input)
            mouseClick(field.input)
            tryVerify(() => field.input.activeFocus)
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function click(objectName) {
            const item = findChild(root, objectName)
            verify(item, objectName)
            verify(item.visible, objectName + " visible")
            mouseClick(item)
        }

        function uniqueName() {
            return "Qml" + Date.now().toString(36) + Math.floor(Math.random() * 1000)
        }

        function signInScreen() {
            tryVerify(() => findChild(root, "signInScreen") !== null, 5000)
            return findChild(root, "signInScreen")
        }

        // Fills and sends the registration form; leaves the user signed in.
        function registerThroughForm(name) {
            const vm = signInScreen().viewModel
            click("switchModeButton")
            compare(vm.mode, "register")
            tryCompare(vm, "legalLoading", false, 10000)
            compare(vm.legalError, "")
            verify(vm.requiredDocuments.length > 0)

            typeInto("usernameField", name)
            typeInto("displayNameField", "Qml Tester")
            typeInto("emailField", name.toLowerCase() + "@example.test")
            typeInto("passwordField", "password-123")
            for (const doc of vm.requiredDocuments)
                click("legalCheck_" + doc.slug)
            verify(vm.requiredDocuments.every(doc => doc.accepted))
            click("submitButton")
            tryCompare(AuthStore, "isAuthenticated", true, 10000)
            tryVerify(() => findChild(root, "signInScreen") === null)
        }

        function init() {
            AuthStore.logout()
            tryCompare(AuthStore, "isAuthenticated", false)
            createTemporaryObject(mainComponent, root)
        }

        function test_registrationLandsSignedIn() {
            const name = uniqueName()
            registerThroughForm(name)
            // Capitals were lower-cased as typed.
            compare(AuthStore.user.username, name.toLowerCase())
            compare(AuthStore.user.displayName, "Qml Tester")
        }

        function test_agreementDialogShowsTheDocument() {
            const vm = signInScreen().viewModel
            click("switchModeButton")
            tryCompare(vm, "legalLoading", false, 10000)
            const doc = vm.requiredDocuments[0]
            click("legalOpen_" + doc.slug)
            const dialog = findChild(root, "agreementDialog")
            verify(dialog.visible)
            compare(dialog.document.title, doc.title)
            click("agreementCloseButton")
            verify(!dialog.visible)
        }

        function test_unacceptedAgreementIsRefusedWithoutSigningIn() {
            const vm = signInScreen().viewModel
            click("switchModeButton")
            tryCompare(vm, "legalLoading", false, 10000)
            typeInto("usernameField", uniqueName())
            typeInto("emailField", "nobody@example.test")
            typeInto("passwordField", "password-123")
            click("submitButton")
            compare(findChild(root, "formError").text, I18n.t("login.error.legalAcceptanceRequired"))
            verify(!AuthStore.isAuthenticated)
        }

        function test_wrongPasswordShowsInvalidCredentials() {
            const name = uniqueName()
            registerThroughForm(name)
            AuthStore.logout()
            tryCompare(AuthStore, "isAuthenticated", false)
            const vm = signInScreen().viewModel
            compare(vm.mode, "login")
            typeInto("identifierField", name.toLowerCase())
            typeInto("passwordField", "not-the-password")
            click("submitButton")
            const error = findChild(root, "formError")
            tryCompare(error, "visible", true, 10000)
            compare(error.text, I18n.t("errors.api.auth.invalid_credentials"))
            compare(error.text, "The username, email or password is incorrect.")
            verify(!AuthStore.isAuthenticated)
            verify(!vm.busy)
        }
    }
}
