import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.I18n
import Murmela.Controls
import Murmela.Members
// The notification centre over the page: the unread summary, mark all read, and the notifications newest
// first. Opening an entry closes the centre and takes the user to it. Escape and the backdrop close it.
Popup {
    id: center
    objectName: "notificationCenter"
    readonly property alias viewModel: vm

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 48)
    height: Math.min(660, (parent ? parent.height : 660) - 80)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    onAboutToShow: vm.refresh()
    onOpened: list.forceActiveFocus()

    NotificationCenterViewModel {
        id: vm
        objectName: "notificationCenterViewModel"
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.surfacePanel
        border.color: Theme.ghostLine
    }

    contentItem: ColumnLayout {
        Accessible.role: Accessible.Dialog
        Accessible.name: I18n.t("notifications.center.aria")
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 18
            Layout.bottomMargin: 12
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 10
                    Text {
                        text: I18n.t("notifications.center.title")
                        color: Theme.text
                        font.family: Theme.fontDisplay
                        font.pixelSize: Theme.fontSizeTitle
                        font.bold: true
                    }
                    Rectangle {
                        objectName: "notificationUnreadChip"
                        visible: vm.unreadCount > 0
                        implicitWidth: chipText.implicitWidth + 16
                        implicitHeight: 22
                        radius: 11
                        color: Theme.mentionSurface
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: vm.unreadChip
                            color: Theme.mention
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeSmall
                            font.bold: true
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: vm.subtitle
                    color: Theme.muted
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    elide: Text.ElideRight
                }
            }
            ActionButton {
                objectName: "notificationMarkAllRead"
                kind: "secondary"
                iconName: "check-check"
                text: I18n.t("notifications.center.markAllRead")
                enabled: vm.canMarkAllRead
                onClicked: vm.markAllRead()
            }
            IconButton {
                objectName: "notificationCenterClose"
                iconName: "x"
                toolTip: I18n.t("notifications.center.closeAria")
                onClicked: center.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.ghostLine
        }

        ListView {
            id: list
            objectName: "notificationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            visible: count > 0
            clip: true
            spacing: 4
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            model: vm.entries
            delegate: NotificationEntryRow {
                width: ListView.view.width
                selected: ListView.isCurrentItem && list.activeFocus
                onActivated: {
                    const id = notificationId
                    center.close()
                    vm.open(id)
                }
            }
            Keys.onReturnPressed: if (currentItem) currentItem.activated()
            Keys.onEnterPressed: if (currentItem) currentItem.activated()
        }

        ColumnLayout {
            objectName: "notificationEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 32
            visible: list.count === 0
            spacing: 8
            Item { Layout.fillHeight: true }
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "bell"
                size: 28
                color: Theme.mutedStrong
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: I18n.t("notifications.center.emptyTitle")
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: 18
                font.bold: true
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: I18n.t("notifications.center.emptyBody")
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSize
                wrapMode: Text.Wrap
            }
            Item { Layout.fillHeight: true }
        }
    }
}
