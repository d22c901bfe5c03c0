import QtQuick
import QtQuick.Layouts
import Murmela.Controls
import Murmela.I18n
import Murmela.Settings
// The user's own preferences in the open server; nothing until the server and the own member entry
// are loaded.
Flickable {
    id: tab
    objectName: "serverSettingsTab"
    required property ServerSettingsViewModel viewModel
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        width: tab.width
        visible: tab.viewModel.loaded
        spacing: 18
        SettingsHeader {
            Layout.fillWidth: true
            kicker: I18n.t("settings.server.kicker")
            title: tab.viewModel.serverName
            subtitle: I18n.t("settings.server.mentionsSubtitle")
        }
        SettingsSection {
            Layout.fillWidth: true
            ToggleSwitch {
                objectName: "mentionsSwitch"
                Layout.fillWidth: true
                text: I18n.t("settings.server.mentionsTitle")
                checked: tab.viewModel.mentionsEnabled
                enabled: !tab.viewModel.saving
                onToggled: {
                    tab.viewModel.setMentionsEnabled(checked)
                    checked = Qt.binding(() => tab.viewModel.mentionsEnabled)
                }
            }
        }
    }
}
