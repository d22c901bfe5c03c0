import QtQuick
import QtTest
import Murmela.I18n
import Murmela.Core
import Murmela
// The sign-in screen without a pointer: Tab walks the form with a visible focus ring on each button,
// Space and Enter press the focused one.
Item {
    id: root
    width: 1280
    height: 1500

    Component {
        id: mainComponent
        Main {}
    }

    TestCase {
        name: "SignInKeyboard"
        when: windowShown

        function named(objectName) {
            const item = findChild(root, objectName)
            verify(item, objectName)
            return item
        }

        // The one focus ring a control draws, else null.
        function ring(control) {
            const rings = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.controlRadius !== undefined)
                        rings.push(child)
                    walk(child)
                }
            }
            walk(control)
            return rings.length === 1 ? rings[0] : null
        }

        function tabTo(objectName) {
            keyClick(Qt.Key_Tab)
            const item = named(objectName)
            verify(item.activeFocus, "Tab reaches " + objectName)
            return item
        }

        function init() {
            AuthStore.logout()
            tryCompare(AuthStore, "isAuthenticated", false)
            createTemporaryObject(mainComponent, root)
            tryVerify(() => findChild(root, "signInScreen") !== null, 5000)
            const first = named("identifierFieldInput")
            waitForItemPolished(first)
            first.forceActiveFocus(Qt.TabFocusReason)
        }

        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_tab_walks_the_form_and_enter_submits() {
            const vm = named("signInScreen").viewModel
            type("nobody")
            tabTo("passwordFieldInput")
            type("password-123")
            const submit = tabTo("submitButton")
            verify(ring(submit) && ring(submit).visible, "the submit button shows its focus ring")
            keyClick(Qt.Key_Return)
            const error = named("formError")
            tryCompare(error, "visible", true, 10000)
            compare(error.text, I18n.t("errors.api.auth.invalid_credentials"))
            verify(!AuthStore.isAuthenticated)
            compare(vm.identifier, "nobody")
        }

        function test_space_on_the_switch_changes_mode() {
            const vm = named("signInScreen").viewModel
            compare(vm.mode, "login")
            tabTo("passwordFieldInput")
            tabTo("submitButton")
            const toggle = tabTo("switchModeButton")
            verify(ring(toggle).visible)
            verify(!ring(named("submitButton")).visible, "only the focused control shows a ring")
            keyClick(Qt.Key_Space)
            compare(vm.mode, "register")
        }
    }
}
