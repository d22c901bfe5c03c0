import QtQuick
import QtTest
import Murmela.Core
import Murmela.Controls
Item {
    id: root
    width: 400
    height: 300

    MemberAudioControls { id: audio; x: 10; y: 10; width: 240; serverId: "s1"; userId: "u1" }
    MemberAudioControls { id: plain; x: 10; y: 150; width: 240; serverId: "s1"; userId: "u2"; showLocalMute: false }
    SignalSpy { id: toggles; target: audio; signalName: "localMuteToggled" }

    function named(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "MemberAudioControls"
        when: windowShown

        function test_sliderWritesTheVolume() {
            const slider = named(audio, "memberVolumeSlider")
            const value = named(audio, "memberVolumeValue")
            // Never set: 100.
            compare(slider.value, 100)
            compare(value.text, "100%")
            compare(slider.Accessible.name, "User volume")
            // A click a quarter along the track: 50.
            const track = slider.availableWidth - slider.handle.width
            mouseClick(slider, slider.leftPadding + slider.handle.width / 2 + track / 4, slider.height / 2)
            compare(SettingsStore.memberVolume("s1", "u1"), 50)
            compare(value.text, "50%")
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(SettingsStore.memberVolume("s1", "u1"), 51)
            // Another person of the same server keeps 100.
            compare(SettingsStore.memberVolume("s1", "u2"), 100)
            // A change from elsewhere shows.
            SettingsStore.setMemberVolume("s1", "u1", 180)
            compare(slider.value, 180)
            compare(value.text, "180%")
        }

        function test_localMuteTogglesAndReports() {
            const item = named(audio, "memberLocalMute")
            verify(item.visible)
            verify(!item.checked)
            mouseClick(item)
            verify(SettingsStore.isMemberLocallyMuted("s1", "u1"))
            verify(item.checked)
            compare(toggles.count, 1)
            compare(toggles.signalArguments[0][0], true)
            mouseClick(item)
            verify(!SettingsStore.isMemberLocallyMuted("s1", "u1"))
            verify(!item.checked)
            compare(toggles.signalArguments[1][0], false)
            // The check follows the store after a click broke its binding.
            SettingsStore.setMemberLocallyMuted("s1", "u1", true)
            verify(item.checked)
            // Hidden where the host offers no local mute.
            verify(!named(plain, "memberLocalMute").visible)
        }
    }
}
