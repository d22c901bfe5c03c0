import QtQuick
import QtQuick.Layouts
import Murmela.Core
import Murmela.I18n
// A person's playback volume (0-200 %, 100 when never set) and, where the host menu offers it, the mute
// that only the user hears. Both live in the settings of that server; the host shows the toast.
ColumnLayout {
    id: controls
    required property string serverId
    required property string userId
    property bool showLocalMute: true
    // The new local mute state after a click, for the host's toast.
    signal localMuteToggled(bool muted)

    readonly property int storedVolume: (SettingsStore.memberVolumesByServer,
                                         SettingsStore.memberVolume(serverId, userId))
    readonly property bool locallyMuted: (SettingsStore.localMutedUsersByServer,
                                          SettingsStore.isMemberLocallyMuted(serverId, userId))
    objectName: "memberAudioControls"
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.topMargin: 4
        Text {
            Layout.fillWidth: true
            text: I18n.t("moderation.audio.volume")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
        }
        Text {
            objectName: "memberVolumeValue"
            text: Math.round(slider.value) + "%"
            color: Theme.text
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            font.bold: true
        }
    }
    ValueSlider {
        id: slider
        objectName: "memberVolumeSlider"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        from: 0
        to: 200
        stepSize: 1
        snapMode: ValueSlider.SnapAlways
        value: controls.storedVolume
        Accessible.name: I18n.t("moderation.audio.volumeAria")
        onMoved: SettingsStore.setMemberVolume(controls.serverId, controls.userId, Math.round(value))
    }
    PopupMenuItem {
        objectName: "memberLocalMute"
        Layout.fillWidth: true
        visible: controls.showLocalMute
        text: I18n.t("moderation.audio.localMute")
        checkable: true
        checked: controls.locallyMuted
        highlighted: hovered
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: checked
        onClicked: {
            const muted = !controls.locallyMuted
            SettingsStore.setMemberLocallyMuted(controls.serverId, controls.userId, muted)
            // The click flipped `checked`; the store decides it again.
            checked = Qt.binding(() => controls.locallyMuted)
            controls.localMuteToggled(muted)
        }
    }
}
