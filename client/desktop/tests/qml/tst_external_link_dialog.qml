import QtQuick
import QtTest
import Murmela.Core
import Murmela.Desktop
import Murmela
Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: mainComponent
        Main {}
    }

    TestCase {
        id: test
        name: "ExternalLinkDialog"
        when: windowShown

        property var main: null

        function init() {
            ExternalLinkStore.clearPendingLink()
            main = createTemporaryObject(mainComponent, root)
        }

        function cleanup() {
            if (ExternalLinkGuard.opening)
                TestHost.succeed()
            tryCompare(ExternalLinkGuard, "opening", false)
            ExternalLinkStore.clearPendingLink()
        }

        function item(name) {
            const found = findChild(main, name)
            verify(found, name)
            return found
        }

        function dialog() {
            return item("externalLinkDialog")
        }

        function hasText(parent, text) {
            if (parent.text === text)
                return true
            for (let i = 0; i < parent.children.length; ++i) {
                if (hasText(parent.children[i], text))
                    return true
            }
            return false
        }

        function ask(url, title) {
            ExternalLinkGuard.requestExternalLink(url, title)
            tryCompare(dialog(), "visible", true)
            tryVerify(() => item("externalLinkOpen").activeFocus, 2000, "Open has the keyboard")
        }

        function test_nothingToAskNothingShown() {
            verify(!dialog().visible)
            ExternalLinkGuard.requestExternalLink("ftp://example.com/file", "file")
            ExternalLinkGuard.requestExternalLink("javascript:alert(1)", "x")
            verify(!dialog().visible)
            compare(ExternalLinkStore.pendingLink, null)
        }

        function test_confirmWithTheKeyboard() {
            ask("https://www.example.com/docs?page=2", "Docs")
            compare(item("externalLinkTitle").text, "Docs")
            compare(item("externalLinkHost").text, "example.com")
            compare(item("externalLinkUrl").text, "https://www.example.com/docs?page=2")
            const open = item("externalLinkOpen")
            const cancel = item("externalLinkCancel")
            compare(open.text, "Open link")
            compare(cancel.text, "Cancel")

            const calls = TestHost.calls
            keyClick(Qt.Key_Return)
            compare(TestHost.calls, calls + 1)
            compare(TestHost.lastCommand, "open_external_url")
            compare(TestHost.lastUrl, "https://www.example.com/docs?page=2")
            // While the host works: both buttons off, the dialog cannot be dismissed.
            compare(open.text, "Opening...")
            verify(!open.enabled)
            verify(!cancel.enabled)
            keyClick(Qt.Key_Escape)
            mouseClick(dialog(), 5, 5)
            verify(dialog().visible)

            TestHost.succeed()
            tryCompare(dialog(), "visible", false)
            compare(ExternalLinkStore.pendingLink, null)
        }

        function test_tabStaysInsideAndCancelCloses() {
            ask("https://example.com/", "")
            // Without a title the card names the host.
            compare(item("externalLinkTitle").text, "example.com")
            const calls = TestHost.calls
            keyClick(Qt.Key_Tab)
            verify(item("externalLinkCancel").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(item("externalLinkOpen").activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(item("externalLinkCancel").activeFocus)
            keyClick(Qt.Key_Space)
            tryCompare(dialog(), "visible", false)
            compare(TestHost.calls, calls)
        }

        function test_escapeCancels() {
            ask("https://example.com/a", "A")
            keyClick(Qt.Key_Escape)
            tryCompare(dialog(), "visible", false)
            compare(ExternalLinkStore.pendingLink, null)
        }

        function test_failureKeepsTheDialogWithAToast() {
            ask("https://example.com/broken", "Broken")
            const toasts = ToastStore.count
            keyClick(Qt.Key_Return)
            TestHost.fail("Varsayılan tarayıcı başlatılamadı.")
            tryCompare(ExternalLinkGuard, "opening", false)
            compare(ToastStore.count, toasts + 1)
            verify(hasText(main, "The link could not be opened."))
            verify(dialog().visible)
            const open = item("externalLinkOpen")
            verify(open.enabled)
            compare(open.text, "Open link")

            // Open again retries.
            const calls = TestHost.calls
            mouseClick(open)
            compare(TestHost.calls, calls + 1)
            TestHost.succeed()
            tryCompare(dialog(), "visible", false)
        }

        function test_backdropClosesThePanelDoesNot() {
            ask("https://example.com/b", "B")
            mouseClick(item("externalLinkPanel"))
            mouseClick(item("externalLinkCard"))
            verify(dialog().visible)
            mouseClick(dialog(), 5, 5)
            tryCompare(dialog(), "visible", false)
        }

        function test_newRequestReplacesTheLink() {
            ask("https://first.example/", "First")
            ExternalLinkGuard.requestExternalLink("https://second.example/", "Second")
            compare(item("externalLinkTitle").text, "Second")
            compare(item("externalLinkUrl").text, "https://second.example/")
        }
    }
}
