import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.Controls
import Murmela.I18n
import Murmela.Settings
// The user settings: a side column with the tabs, the shown tab beside it. Modal; the close button, a
// press on the backdrop and Escape close it. The profile and application tabs are slots the workspace
// fills; the server tab exists only while a server is open, else the profile tab shows in its place.
Popup {
    id: dialog
    property Component profileTab: null
    property Component applicationTab: null
    // The tab asked for; `currentTab` is the one shown.
    property string requestedTab: "profile"
    readonly property string currentTab: requestedTab === "server" && !serverSettings.available ? "profile" : requestedTab
    readonly property var tabNames: ["profile", "server", "audio", "security", "app"]
    // "Use default" of the push-to-talk shortcut: the push-to-talk service resets and registers it.
    signal resetShortcutRequested()

    function openOn(tab) {
        requestedTab = tabNames.indexOf(tab) >= 0 ? tab : "profile"
        open()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(1000, (parent ? parent.width : 1000) - 48)
    height: Math.min(760, (parent ? parent.height : 760) - 48)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.surfacePanel
        border.color: Theme.ghostLine
    }
    ServerSettingsViewModel {
        id: serverSettings
        objectName: "serverSettingsViewModel"
        // A closed server does not come back as the shown tab when another one opens.
        onAvailableChanged: if (!available && dialog.requestedTab === "server") dialog.requestedTab = "profile"
    }

    contentItem: RowLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: I18n.t("settings.title")

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 260
            radius: Theme.radiusLarge
            color: Theme.surfaceLow
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                spacing: 6
                SettingsHeader {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 14
                    kicker: I18n.t("settings.kicker")
                    title: I18n.t("settings.title")
                    subtitle: I18n.t("settings.subtitle")
                }
                Repeater {
                    model: [
                        { name: "profile", label: I18n.t("settings.nav.profile") },
                        { name: "server", label: I18n.t("settings.nav.server") },
                        { name: "audio", label: I18n.t("settings.nav.audio") },
                        { name: "security", label: I18n.t("settings.nav.security") },
                        { name: "app", label: I18n.t("settings.nav.app") }
                    ]
                    SettingsNavButton {
                        required property var modelData
                        objectName: "settingsNav_" + modelData.name
                        Layout.fillWidth: true
                        visible: modelData.name !== "server" || serverSettings.available
                        text: modelData.label
                        current: dialog.currentTab === modelData.name
                        onClicked: dialog.requestedTab = modelData.name
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                id: tabLoader
                objectName: "settingsTabLoader"
                anchors.fill: parent
                anchors.margins: 24
                anchors.topMargin: 56
                // Tabs live only while shown: leaving one stops its device polling and microphone test.
                active: dialog.visible
                sourceComponent: dialog.currentTab === "profile" ? dialog.profileTab
                    : dialog.currentTab === "server" ? serverTab
                    : dialog.currentTab === "audio" ? audioTab
                    : dialog.currentTab === "security" ? securityTab
                    : dialog.applicationTab
            }
            IconButton {
                objectName: "settingsClose"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 14
                iconName: "x"
                toolTip: I18n.t("settings.close")
                onClicked: dialog.close()
            }
        }
    }

    Component {
        id: serverTab
        ServerSettingsTab { viewModel: serverSettings }
    }
    Component {
        id: audioTab
        AudioSettingsTab { onResetShortcutRequested: dialog.resetShortcutRequested() }
    }
    Component {
        id: securityTab
        SecuritySettingsTab {}
    }
}
