import QtQuick
import QtQuick.Layouts
import Murmela.Controls
import Murmela.I18n
import Murmela.Settings
// The account's active sign-ins: each with revoke, and signing out every other device.
Flickable {
    id: tab
    objectName: "securitySettingsTab"
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    SessionsViewModel {
        id: sessions
        objectName: "sessionsViewModel"
    }

    ColumnLayout {
        id: column
        width: tab.width
        spacing: 18
        SettingsHeader {
            Layout.fillWidth: true
            kicker: I18n.t("settings.security.kicker")
            title: I18n.t("settings.security.title")
            subtitle: I18n.t("settings.security.subtitle")
        }
        SettingsSection {
            Layout.fillWidth: true
            title: I18n.t("settings.security.sessionsTitle")
            subtitle: I18n.t("settings.security.sessionsSubtitle")

            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: sessions.loading && !sessions.loaded ? I18n.t("common.loading")
                    : sessions.error !== "" ? sessions.error
                    : sessions.loaded && sessions.sessions.length === 0 ? I18n.t("settings.security.empty")
                    : ""
                color: sessions.error !== "" ? Theme.danger : Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSize
                wrapMode: Text.Wrap
            }
            Repeater {
                model: sessions.error === "" ? sessions.sessions : []
                Rectangle {
                    id: row
                    required property var modelData
                    objectName: "sessionRow"
                    Layout.fillWidth: true
                    implicitHeight: rowLayout.implicitHeight + 20
                    radius: Theme.radiusSmall
                    color: Theme.surfaceHigh
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.device

                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.device
                                color: Theme.text
                                font.family: Theme.fontBody
                                font.pixelSize: Theme.fontSize
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                text: [row.modelData.ipAddress,
                                       I18n.t("settings.security.lastSeen", { date: I18n.formatDateTime(row.modelData.lastSeenAt, {}) })]
                                      .concat(row.modelData.isCurrent ? [I18n.t("settings.security.thisDevice")] : [])
                                      .join(" · ")
                                color: Theme.muted
                                font.family: Theme.fontBody
                                font.pixelSize: Theme.fontSizeSmall
                                wrapMode: Text.Wrap
                            }
                        }
                        ActionButton {
                            objectName: "revokeSession"
                            visible: !row.modelData.isCurrent
                            kind: "secondary"
                            enabled: !row.modelData.revoking
                            text: row.modelData.revoking ? I18n.t("settings.security.revoking") : I18n.t("settings.security.revoke")
                            onClicked: sessions.revoke(row.modelData.id)
                        }
                    }
                }
            }
            ActionButton {
                objectName: "revokeOtherSessions"
                kind: "danger"
                enabled: sessions.canRevokeOthers
                text: sessions.revokingOthers ? I18n.t("settings.security.revokingOthers") : I18n.t("settings.security.revokeOthers")
                onClicked: sessions.revokeOthers()
            }
        }
    }
}
