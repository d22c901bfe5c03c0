import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.Core
import Murmela.Controls
import Murmela.Voice.Ui
// The user's own corner: who is signed in, the two link badges, presence, the voice buttons while in a
// room and the way to profile, settings and sign-out. Its labels are fixed Turkish texts.
Panel {
    id: dock
    objectName: "userDock"
    // Wired by the workspace: the own profile, the settings dialog on a tab, the screen-share dialog.
    signal ownProfileRequested()
    signal settingsRequested(string tab)
    signal screenShareRequested()
    // The own share is live (set by the screen-share work).
    property bool sharing: false

    readonly property var user: AuthStore.user
    readonly property string name: user ? (user.displayName !== "" ? user.displayName : user.username) : ""
    readonly property string status: (HubStatusStore.status, PresencePreferenceStore.preference, PresenceService.ownDisplayedStatus())
    readonly property bool joined: vm.joined
    visible: user !== null && user !== undefined
    implicitHeight: 76
    implicitWidth: content.implicitWidth + 24

    VoiceDockViewModel { id: vm }

    RowLayout {
        id: content
        anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
        spacing: 10

        T.AbstractButton {
            id: avatarButton
            objectName: "ownAvatar"
            Accessible.role: Accessible.Button
            Accessible.name: "Profili aç"
            focusPolicy: Qt.StrongFocus
            implicitWidth: 40
            implicitHeight: 40
            onClicked: dock.ownProfileRequested()
            FocusRing { controlRadius: 20 }
            Avatar {
                anchors.centerIn: parent
                size: 36
                name: dock.name
                source: dock.user && dock.user.avatarUrl ? dock.user.avatarUrl : ""
            }
            Rectangle {
                objectName: "presenceDot"
                anchors { right: parent.right; bottom: parent.bottom; margins: 1 }
                width: 12
                height: 12
                radius: 6
                color: PresencePreferenceStore.color(dock.status)
                border.color: Theme.surfacePanel
                border.width: 2
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 118
            spacing: 1
            MouseArea {
                objectName: "ownName"
                Layout.fillWidth: true
                implicitHeight: names.implicitHeight
                cursorShape: Qt.PointingHandCursor
                Accessible.role: Accessible.Button
                Accessible.name: dock.name
                Accessible.onPressAction: dock.settingsRequested("profile")
                onClicked: dock.settingsRequested("profile")
                ColumnLayout {
                    id: names
                    width: parent.width
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: dock.name
                        color: Theme.text
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSize
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        text: dock.user ? "@" + dock.user.username : ""
                        color: Theme.muted
                        font.family: Theme.fontBody
                        font.pixelSize: Theme.fontSizeKicker
                        elide: Text.ElideRight
                    }
                }
            }
            Row {
                spacing: 8
                topPadding: 3
                LinkBars { objectName: "hubBadge"; badge: vm.hubBadge }
                LinkBars { objectName: "voiceBadge"; badge: vm.voiceBadge }
            }
        }

        ColumnLayout {
            spacing: 4
            ActionButton {
                id: presenceButton
                objectName: "presenceButton"
                Layout.fillWidth: true
                Layout.maximumWidth: 220
                kind: dock.joined ? "secondary" : "ghost"
                text: dock.joined ? vm.location
                    : PresenceService.saving ? "Kaydediliyor..."
                    : vm.presenceLabel(dock.status)
                Accessible.name: text
                contentItem: Row {
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: dock.joined ? Theme.speaking : PresencePreferenceStore.color(dock.status)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 190)
                        text: presenceButton.text
                        color: dock.joined ? Theme.speaking : PresencePreferenceStore.color(dock.status)
                        font: presenceButton.font
                        elide: Text.ElideRight
                    }
                }
                onClicked: presenceMenu.opened ? presenceMenu.close() : presenceMenu.open()
            }
            RowLayout {
                spacing: 2
                DockButton {
                    objectName: "micButton"
                    visible: dock.joined
                    iconName: VoiceStore.isMuted ? "mic-off" : "mic"
                    toolTip: VoiceStore.isMuted ? "Mikrofonu aç" : "Mikrofonu kapat"
                    active: VoiceStore.isMuted
                    onClicked: vm.toggleMicrophoneMute()
                }
                DockButton {
                    objectName: "deafenButton"
                    visible: dock.joined
                    iconName: VoiceStore.isDeafened ? "headphone-off" : "headphones"
                    toolTip: VoiceStore.isDeafened ? "Sesi aç" : "Sesi kapat"
                    active: VoiceStore.isDeafened
                    onClicked: vm.toggleDeafen()
                }
                DockButton {
                    objectName: "leaveVoiceButton"
                    visible: dock.joined
                    iconName: "phone-off"
                    toolTip: "Ses kanalından ayrıl"
                    active: true
                    onClicked: vm.leave()
                }
                Rectangle {
                    visible: dock.joined
                    implicitWidth: 1
                    implicitHeight: 18
                    color: Theme.ghostLine
                }
                DockButton {
                    objectName: "profileButton"
                    iconName: "user"
                    toolTip: "Profil"
                    onClicked: dock.settingsRequested("profile")
                }
                DockButton {
                    objectName: "shareButton"
                    visible: vm.inChannel
                    enabled: dock.sharing || VoiceStore.canShareScreen
                    iconName: "monitor"
                    text: "Ekran paylaşımı"
                    toolTip: dock.sharing ? "Yayın ayarlarını aç"
                           : VoiceStore.canShareScreen ? "Ekran paylaşımı başlat"
                           : "Bu kanalda yayın açma iznin yok"
                    onClicked: dock.screenShareRequested()
                }
                DockButton {
                    objectName: "stopShareButton"
                    visible: dock.sharing
                    iconName: "circle-stop"
                    toolTip: "Yayını bitir"
                    active: true
                }
                DockButton {
                    objectName: "settingsButton"
                    iconName: "settings"
                    toolTip: "Ayarlar"
                    onClicked: dock.settingsRequested("audio")
                }
                DockButton {
                    objectName: "signOutButton"
                    iconName: "log-out"
                    toolTip: "Çıkış yap"
                    onClicked: vm.signOut()
                }
            }
        }
    }

    component PresenceChoice: PopupMenuItem {
        property string status
        objectName: "presence-" + status
        checkable: true
        checked: PresencePreferenceStore.preference === status
        onTriggered: {
            presenceMenu.close()
            vm.setPresence(status)
        }
    }

    PopupMenu {
        id: presenceMenu
        objectName: "presenceMenu"
        // Above the button, its right edge on the button's, so it stays inside the window's corner.
        parent: presenceButton
        x: presenceButton.width - width
        y: -height - 4
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        PresenceChoice { status: "online"; text: "Çevrim içi" }
        PresenceChoice { status: "idle"; text: "Dışarıda" }
        PresenceChoice { status: "dnd"; text: "Meşgul" }
        PresenceChoice { status: "offline"; text: "Çevrim dışı" }
    }
}
