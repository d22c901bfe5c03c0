import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Sidebar
// The permission rules of a channel or category: the everyone rule, rules per role and per member, each
// allowing or denying every server permission.
DialogCard {
    id: dialog
    objectName: "permissionsDialog"
    property string serverId: ""
    property var item: ({})
    readonly property bool isChannel: item.kind === "channel"

    function openFor(serverId, row) {
        dialog.serverId = serverId
        dialog.item = row
        open()
        rules.load(serverId, row.kind, row.id)
    }

    width: Math.min(620, (parent ? parent.width : 620) - 48)
    locked: rules.saving
    title: I18n.t("common.permissions")
    body: isChannel ? I18n.t("channelSidebar.modal.permissionsBodyChannel") : I18n.t("channelSidebar.modal.permissionsBodyCategory")

    PermissionRules {
        id: rules
        onSaved: ok => { if (ok) dialog.close() }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: rules.loading
        spacing: 4
        Text {
            text: I18n.t("channelSidebar.permissions.loadingTitle")
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            font.bold: true
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("channelSidebar.permissions.loadingBody")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
        }
    }

    // The two adders.
    RowLayout {
        Layout.fillWidth: true
        visible: !rules.loading
        spacing: 8
        ChoiceBox {
            id: roleBox
            objectName: "ruleRoleBox"
            Layout.fillWidth: true
            model: rules.roleChoices
            textRole: "name"
            valueRole: "id"
            displayText: currentIndex < 0 ? I18n.t("channelSidebar.permissions.selectRole") : currentText
            Component.onCompleted: currentIndex = -1
        }
        ActionButton {
            objectName: "addRoleRule"
            text: I18n.t("channelSidebar.permissions.addRoleRule")
            enabled: roleBox.currentIndex >= 0
            onClicked: rules.addRole(roleBox.currentValue)
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: !rules.loading
        spacing: 8
        ChoiceBox {
            id: memberBox
            objectName: "ruleMemberBox"
            Layout.fillWidth: true
            model: rules.memberChoices
            textRole: "name"
            valueRole: "id"
            displayText: currentIndex < 0 ? I18n.t("channelSidebar.permissions.selectMember") : currentText
            Component.onCompleted: currentIndex = -1
        }
        ActionButton {
            objectName: "addMemberRule"
            text: I18n.t("channelSidebar.permissions.addMemberRule")
            enabled: memberBox.currentIndex >= 0
            onClicked: rules.addMember(memberBox.currentValue)
        }
    }

    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(360, ruleColumn.implicitHeight)
        visible: !rules.loading
        clip: true
        contentWidth: availableWidth
        ColumnLayout {
            id: ruleColumn
            width: parent.width
            spacing: 10
            Repeater {
                model: rules.rules
                Rectangle {
                    id: rule
                    required property var modelData
                    required property int index
                    objectName: "rule-" + modelData.label
                    Layout.fillWidth: true
                    implicitHeight: ruleBody.implicitHeight + 20
                    radius: Theme.radius
                    color: Theme.surfaceLow
                    border.color: Theme.ghostLineSoft
                    ColumnLayout {
                        id: ruleBody
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Text {
                                    text: rule.modelData.label
                                    color: Theme.text
                                    font.family: Theme.fontBody
                                    font.pixelSize: Theme.fontSize
                                    font.bold: true
                                }
                                Text {
                                    text: rule.modelData.targetType === "Everyone" ? I18n.t("channelSidebar.permissions.baseAccess")
                                        : rule.modelData.targetType === "Role" ? I18n.t("channelSidebar.permissions.roleRule")
                                        : I18n.t("channelSidebar.permissions.memberRule")
                                    color: Theme.muted
                                    font.family: Theme.fontBody
                                    font.pixelSize: Theme.fontSizeKicker
                                }
                            }
                            ActionButton {
                                visible: rule.modelData.targetType !== "Everyone"
                                text: I18n.t("serverSettings.permissions.remove")
                                onClicked: rules.removeRule(rule.index)
                            }
                        }
                        Repeater {
                            model: rules.permissions
                            RowLayout {
                                id: permissionRow
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 6
                                Text {
                                    Layout.fillWidth: true
                                    text: permissionRow.modelData.label
                                    color: Theme.mutedStrong
                                    font.family: Theme.fontBody
                                    font.pixelSize: Theme.fontSizeSmall
                                    elide: Text.ElideRight
                                }
                                RuleToggle {
                                    objectName: "allow-" + permissionRow.modelData.name
                                    text: I18n.t("serverSettings.permissions.allow")
                                    checked: rule.modelData.allow.indexOf(permissionRow.modelData.name) >= 0
                                    kind: checked ? "primary" : "ghost"
                                    onClicked: rules.toggle(rule.index, permissionRow.modelData.name, true)
                                }
                                RuleToggle {
                                    objectName: "deny-" + permissionRow.modelData.name
                                    text: I18n.t("serverSettings.permissions.deny")
                                    checked: rule.modelData.deny.indexOf(permissionRow.modelData.name) >= 0
                                    kind: checked ? "danger" : "ghost"
                                    onClicked: rules.toggle(rule.index, permissionRow.modelData.name, false)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 8
        Item { Layout.fillWidth: true }
        ActionButton {
            text: I18n.t("common.cancel")
            enabled: !rules.saving
            onClicked: dialog.close()
        }
        ActionButton {
            objectName: "permissionsSave"
            kind: "primary"
            text: rules.saving ? I18n.t("common.processing") : I18n.t("serverSettings.permissions.save")
            enabled: !rules.saving && !rules.loading
            onClicked: rules.save()
        }
    }

    // Allow or deny of one permission: a toggle to a screen reader, its state taken from the rules.
    component RuleToggle: ActionButton {
        checkable: true
        implicitHeight: 26
        padding: 4
        horizontalPadding: 10
    }
}
