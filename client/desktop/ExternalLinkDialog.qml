import QtQuick
import Murmela.I18n
import Murmela.Controls
import Murmela.Desktop
// Asks before a link leaves the application; shown over the whole window while a link is pending.
FocusScope {
    id: dialog
    objectName: "externalLinkDialog"

    readonly property var link: ExternalLinkStore.pendingLink
    readonly property bool opening: ExternalLinkGuard.opening
    readonly property string cardTitle: link ? (link.title || link.host || I18n.t("externalLink.modal.defaultTitle")) : ""

    visible: link !== null
    // The confirmation takes the keyboard while it is up, starting on its main action.
    onVisibleChanged: if (visible) openButton.forceActiveFocus()

    Keys.onEscapePressed: ExternalLinkGuard.dismiss()

    Rectangle {
        objectName: "externalLinkBackdrop"
        anchors.fill: parent
        color: Theme.scrim
        MouseArea {
            anchors.fill: parent
            onClicked: ExternalLinkGuard.dismiss()
        }
    }

    Rectangle {
        id: panel
        objectName: "externalLinkPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        height: content.implicitHeight + 48
        radius: Theme.radius * 2
        color: Theme.surface
        border.color: Theme.border

        Accessible.role: Accessible.Dialog
        Accessible.name: I18n.t("externalLink.modal.title")
        Accessible.description: I18n.t("externalLink.modal.body")

        // Clicks inside the dialog never reach the backdrop.
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
            spacing: 10

            Text {
                text: I18n.t("externalLink.modal.kicker")
                color: Theme.accent
                font.pixelSize: Theme.fontSizeSmall
                font.family: Theme.fontFamily
                font.bold: true
                font.capitalization: Font.AllUppercase
            }
            Text {
                width: parent.width
                text: I18n.t("externalLink.modal.title")
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: 20
                font.family: Theme.fontFamily
                font.bold: true
            }
            Text {
                width: parent.width
                text: I18n.t("externalLink.modal.body")
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.pixelSize: Theme.fontSize
                font.family: Theme.fontFamily
            }

            Rectangle {
                objectName: "externalLinkCard"
                width: parent.width
                height: card.implicitHeight + 24
                radius: Theme.radius
                color: Theme.surfaceRaised
                border.color: Theme.border

                Row {
                    id: card
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                    spacing: 12

                    Rectangle {
                        width: 32; height: 32; radius: Theme.radius
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.background
                        Icon {
                            anchors.centerIn: parent
                            name: "external-link"
                            color: Theme.accent
                        }
                    }
                    Column {
                        width: card.width - 44
                        spacing: 2
                        Text {
                            objectName: "externalLinkTitle"
                            width: parent.width
                            text: dialog.cardTitle
                            elide: Text.ElideRight
                            color: Theme.text
                            font.pixelSize: Theme.fontSize
                            font.family: Theme.fontFamily
                            font.bold: true
                        }
                        Text {
                            objectName: "externalLinkHost"
                            width: parent.width
                            visible: !!(dialog.link && dialog.link.host)
                            text: dialog.link && dialog.link.host ? dialog.link.host : ""
                            elide: Text.ElideRight
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            font.family: Theme.fontFamily
                        }
                        Text {
                            objectName: "externalLinkUrl"
                            width: parent.width
                            text: dialog.link ? dialog.link.url : ""
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 4
                            elide: Text.ElideRight
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            font.family: Theme.fontFamily
                        }
                    }
                }
            }

            Item { width: 1; height: 4 }

            Row {
                anchors.right: parent.right
                spacing: Theme.spacing

                ActionButton {
                    id: cancelButton
                    objectName: "externalLinkCancel"
                    text: I18n.t("common.cancel")
                    enabled: !dialog.opening
                    KeyNavigation.tab: openButton
                    KeyNavigation.backtab: openButton
                    onClicked: ExternalLinkGuard.dismiss()
                }
                ActionButton {
                    id: openButton
                    objectName: "externalLinkOpen"
                    kind: "primary"
                    text: dialog.opening ? I18n.t("externalLink.modal.opening") : I18n.t("externalLink.modal.open")
                    enabled: !dialog.opening
                    KeyNavigation.tab: cancelButton
                    KeyNavigation.backtab: cancelButton
                    onClicked: ExternalLinkGuard.openPendingLink()
                }
            }
        }
    }
}
