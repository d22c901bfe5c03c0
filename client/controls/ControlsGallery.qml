import QtQuick
import QtQuick.Layouts
// Every shared control in each state it can be put in without a pointer: at rest, pressed, checked,
// disabled and with keyboard focus (on the first button). The screenshot tool shows it, so that a change
// to the theme can be looked at in one picture.
Rectangle {
    id: gallery
    objectName: "controlsGallery"
    color: Theme.surface

    // Gives the sample its keyboard focus (again, should the screen below have taken it); true once shown.
    function showFocus() {
        if (!focusTarget.visualFocus) {
            // A focus reason is kept only when focus moves: step off first.
            gallery.forceActiveFocus()
            focusTarget.forceActiveFocus(Qt.TabFocusReason)
        }
        return focusTarget.visualFocus
    }
    Component.onCompleted: showFocus()

    component Caption: Text {
        color: Theme.muted
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
        font.capitalization: Font.AllUppercase
        Layout.preferredWidth: 110
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: grid.implicitHeight
        clip: true

        GridLayout {
            id: grid
            width: parent.width
            columns: 2
            rowSpacing: 18
            columnSpacing: 16

            Caption { text: "Buttons" }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                ActionButton { id: focusTarget; kind: "primary"; text: "Primary (focus)" }
                ActionButton { kind: "primary"; text: "Primary pressed"; down: true }
                ActionButton { kind: "primary"; text: "Primary off"; enabled: false }
                ActionButton { kind: "secondary"; text: "Secondary"; iconName: "plus" }
                ActionButton { kind: "secondary"; text: "Pressed"; down: true }
                ActionButton { kind: "ghost"; text: "Ghost" }
                ActionButton { kind: "ghost"; text: "Ghost pressed"; down: true }
                ActionButton { kind: "danger"; text: "Danger"; iconName: "x" }
                ActionButton { kind: "danger"; text: "Danger off"; enabled: false }
            }

            Caption { text: "Icon buttons" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["plus", "mic", "mic-off", "headphones", "headphone-off", "monitor", "settings", "bell",
                            "smile", "image-play", "chart-no-axes-column", "send-horizontal", "x"]
                    IconButton { required property string modelData; iconName: modelData; toolTip: modelData }
                }
                IconButton { iconName: "pin"; toolTip: "Checked"; checkable: true; checked: true }
                IconButton { iconName: "search"; toolTip: "Pressed"; down: true }
                IconButton { iconName: "copy"; toolTip: "Disabled"; enabled: false }
            }

            Caption { text: "Icons" }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: ["hash", "volume-2", "chevron-down", "chevron-right", "file", "external-link", "reply",
                            "at-sign", "circle-alert", "check", "download", "play", "pause"]
                    Icon { required property string modelData; name: modelData; color: Theme.mutedStrong }
                }
                ChannelGlyph { channelType: "voice" }
                MicOffMark {}
            }

            Caption { text: "Fields" }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                InputField { width: 200; placeholderText: "Placeholder" }
                InputField { width: 200; text: "Typed text" }
                InputField { width: 200; text: "Invalid"; invalid: true }
                InputField { width: 200; text: "Disabled"; enabled: false }
                InputArea { width: 260; text: "Several lines of text\nin a text area" }
            }

            Caption { text: "Choices" }
            Flow {
                Layout.fillWidth: true
                spacing: 16
                ToggleSwitch { text: "Off" }
                ToggleSwitch { text: "On"; checked: true }
                ToggleSwitch { text: "Disabled"; enabled: false; checked: true }
                CheckOption { text: "Unchecked" }
                CheckOption { text: "Checked"; checked: true }
                CheckOption { text: "Partly"; tristate: true; checkState: Qt.PartiallyChecked }
                CheckOption { text: "Disabled"; enabled: false }
                RadioOption { text: "One"; checked: true }
                RadioOption { text: "Two" }
                RadioOption { text: "Disabled"; enabled: false }
            }

            Caption { text: "Slider, box" }
            Flow {
                Layout.fillWidth: true
                spacing: 16
                ValueSlider { width: 180; value: 0.4 }
                ValueSlider { width: 180; value: 0.7; enabled: false }
                ChoiceBox { width: 180; model: ["English", "Türkçe"] }
                ChoiceBox { width: 180; model: ["Disabled"]; enabled: false }
            }

            Caption { text: "Menu, tip" }
            Row {
                spacing: 24
                Rectangle {
                    // A menu's look without opening a popup: the same items in the same frame.
                    width: 200
                    height: menuColumn.implicitHeight + 12
                    color: Theme.surfaceHighest
                    radius: Theme.radius
                    border.color: Theme.ghostLine
                    Column {
                        id: menuColumn
                        x: 6; y: 6
                        width: parent.width - 12
                        PopupMenuItem { width: parent.width; text: "Mark as read"; iconName: "check" }
                        PopupMenuItem { width: parent.width; text: "Highlighted"; highlighted: true }
                        PopupMenuItem { width: parent.width; text: "Checked"; checkable: true; checked: true }
                        PopupMenuItem { width: parent.width; text: "Disabled"; enabled: false }
                        PopupMenuSeparator { width: parent.width }
                        PopupMenuItem { width: parent.width; text: "Delete"; danger: true; highlighted: true }
                    }
                }
                Rectangle {
                    width: tipText.implicitWidth + 20
                    height: tipText.implicitHeight + 12
                    color: Theme.tooltip
                    radius: Theme.radiusSmall
                    border.color: Theme.ghostLine
                    Text { id: tipText; anchors.centerIn: parent; text: "A tooltip"; color: Theme.text; font.family: Theme.fontBody; font.pixelSize: Theme.fontSizeSmall }
                }
            }

            Caption { text: "Badges, avatars" }
            Row {
                spacing: 12
                CountBadge { count: 3 }
                CountBadge { count: 120; tone: "alert" }
                CountBadge { count: 2; tone: "neutral" }
                Avatar { name: "Ada" }
                Avatar { name: "Bruno"; size: 40 }
            }

            Caption { text: "Dialog frame" }
            Rectangle {
                Layout.preferredWidth: 420
                Layout.preferredHeight: dialogColumn.implicitHeight + 40
                radius: Theme.radiusLarge
                color: Theme.surfacePanel
                border.color: Theme.ghostLine
                ColumnLayout {
                    id: dialogColumn
                    x: 20; y: 20
                    width: parent.width - 40
                    spacing: 10
                    Text { text: "Delete channel"; color: Theme.text; font.family: Theme.fontDisplay; font.pixelSize: Theme.fontSizeTitle; font.bold: true }
                    Text { Layout.fillWidth: true; text: "This cannot be undone. Links in messages look like this."; color: Theme.muted; wrapMode: Text.Wrap; font.family: Theme.fontBody; font.pixelSize: Theme.fontSize }
                    Text { text: "https://example.org/a/link"; color: Theme.link; font.underline: true; font.family: Theme.fontBody; font.pixelSize: Theme.fontSize }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        ActionButton { kind: "ghost"; text: "Cancel" }
                        ActionButton { kind: "danger"; text: "Delete" }
                    }
                }
            }
        }
    }
}
