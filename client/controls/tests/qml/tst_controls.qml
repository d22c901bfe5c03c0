import QtQuick
import QtTest
import Murmela.Controls
Item {
    id: root
    width: 640
    height: 480

    Column {
        spacing: 12
        x: 20; y: 20
        InputField { id: field; width: 200; placeholderText: "Name" }
        ActionButton { id: primary; kind: "primary"; text: "Save" }
        IconButton { id: iconButton; iconName: "settings"; toolTip: "Settings" }
        ToggleSwitch { id: toggle; text: "Sounds" }
        CheckOption { id: check; text: "Remember" }
        ActionButton { id: off; text: "Off"; enabled: false }
        Icon { id: icon; name: "hash"; size: 24 }
    }

    SignalSpy { id: primaryClicks; target: primary; signalName: "clicked" }
    SignalSpy { id: iconClicks; target: iconButton; signalName: "clicked" }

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

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            primaryClicks.clear()
            iconClicks.clear()
            field.forceActiveFocus(Qt.MouseFocusReason)
        }

        function test_tab_order_shows_the_focus_ring() {
            const order = [primary, iconButton, toggle, check]
            for (let i = 0; i < order.length; ++i) {
                keyClick(Qt.Key_Tab)
                verify(order[i].activeFocus, "Tab " + (i + 1) + " reaches " + order[i])
                const mark = ring(order[i])
                verify(mark, "a focus ring in " + order[i])
                verify(mark.visible, "the ring shows on keyboard focus")
            }
            keyClick(Qt.Key_Tab)
            verify(field.activeFocus, "the disabled button is skipped and focus wraps")
            keyClick(Qt.Key_Backtab)
            verify(check.activeFocus)
        }

        function test_a_click_does_not_draw_the_ring() {
            mouseClick(primary)
            compare(primaryClicks.count, 1)
            verify(primary.activeFocus)
            verify(!ring(primary).visible)
        }

        function test_enter_and_space_press_the_focused_button_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
            ]
        }
        function test_enter_and_space_press_the_focused_button(data) {
            primary.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            compare(primaryClicks.count, 1)
            iconButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            compare(iconClicks.count, 1)
        }

        function test_space_toggles_switch_and_check_box() {
            toggle.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(toggle.checked)
            check.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(check.checked)
        }

        function test_icon_only_buttons_are_named_for_screen_readers() {
            compare(iconButton.Accessible.name, "Settings")
            compare(primary.Accessible.name, "Save")
        }

        function test_icons_load_sharp_and_tinted() {
            tryCompare(icon, "status", Image.Ready)
            compare(icon.sourceSize.width, 24)
            verify(String(icon.source).indexOf("image://icon/hash/") === 0)
            const before = String(icon.source)
            icon.color = Theme.danger
            verify(String(icon.source) !== before, "a new tint is a new image")
            tryCompare(icon, "status", Image.Ready)
        }
    }
}
