import QtQuick
import QtQuick.Layouts
import Murmela.Controls
import Murmela.Core
import Murmela.I18n
import Murmela.Settings
// The voice-and-video tab: language, voice mode and push-to-talk, input with the microphone test,
// output, room sounds and the capture switches. Every control writes the settings at once.
Flickable {
    id: tab
    objectName: "audioSettingsTab"
    signal resetShortcutRequested()
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    AudioDeviceList {
        id: deviceList
        objectName: "audioDeviceList"
        active: true
    }
    MicrophoneLevelMeter {
        id: meter
        objectName: "microphoneLevelMeter"
        deviceId: SettingsStore.micDeviceId
    }

    component LabelledSlider: ColumnLayout {
        id: labelled
        property alias label: caption.text
        property alias from: slider.from
        property alias to: slider.to
        property int value: 0
        signal moved(int value)
        spacing: 4
        Text {
            id: caption
            color: Theme.mutedStrong
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
        }
        ValueSlider {
            id: slider
            Layout.fillWidth: true
            stepSize: 1
            value: labelled.value
            Accessible.name: caption.text
            onMoved: labelled.moved(Math.round(value))
        }
    }

    ColumnLayout {
        id: column
        width: tab.width
        spacing: 16

        SettingsHeader {
            Layout.fillWidth: true
            kicker: I18n.t("settings.audio.kicker")
            title: I18n.t("settings.audio.title")
            subtitle: I18n.t("settings.audio.subtitle")
        }

        SettingsSection {
            Layout.fillWidth: true
            title: I18n.t("settings.audio.localeTitle")
            subtitle: I18n.t("settings.audio.localeSubtitle")
            SectionLabel { text: I18n.t("settings.audio.localeLabel") }
            ChoiceBox {
                id: localeChoice
                objectName: "localeChoice"
                readonly property var values: ["system", "tr", "en"]
                Layout.preferredWidth: 280
                model: [I18n.t("settings.audio.locale.system"), I18n.t("settings.audio.locale.tr"), I18n.t("settings.audio.locale.en")]
                currentIndex: Math.max(0, values.indexOf(SettingsStore.localePreference))
                Accessible.name: I18n.t("settings.audio.localeLabel") + ": " + displayText
                onActivated: index => {
                    SettingsStore.setLocalePreference(values[index])
                    currentIndex = Qt.binding(() => Math.max(0, values.indexOf(SettingsStore.localePreference)))
                }
            }
        }

        PushToTalkSettings {
            Layout.fillWidth: true
            onResetShortcutRequested: tab.resetShortcutRequested()
        }

        SettingsSection {
            Layout.fillWidth: true
            title: I18n.t("settings.audio.inputTitle")
            subtitle: I18n.t("settings.audio.inputSubtitle")
            ActionButton {
                objectName: "microphoneTest"
                kind: meter.active ? "danger" : "secondary"
                iconName: meter.active ? "circle-stop" : "mic"
                text: meter.active ? I18n.t("settings.audio.stopMicTest") : I18n.t("settings.audio.testMic")
                onClicked: {
                    meter.active = !meter.active
                    if (meter.active)
                        deviceList.refreshAfterTestStart()
                }
            }
            SectionLabel { text: I18n.t("settings.audio.inputDevice") }
            DeviceChoice {
                objectName: "inputDeviceChoice"
                Layout.preferredWidth: 360
                label: I18n.t("settings.audio.inputDevice")
                devices: deviceList.inputs
                selectedId: SettingsStore.micDeviceId
                fallbackKey: "settings.audio.deviceLabelMic"
                onChosen: id => SettingsStore.setMicDeviceId(id)
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: deviceList.accessPending ? I18n.t("settings.audio.inputAccessPending")
                    : deviceList.inputs.length === 0 ? I18n.t("settings.audio.inputMissing") : ""
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
            MicrophoneLevelDisplay {
                level: meter.level
            }
            LabelledSlider {
                objectName: "inputGainSlider"
                Layout.fillWidth: true
                label: I18n.t("settings.audio.inputGain", { value: SettingsStore.inputGain })
                from: 0
                to: 200
                value: SettingsStore.inputGain
                onMoved: value => SettingsStore.setInputGain(value)
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            title: I18n.t("settings.audio.outputTitle")
            subtitle: I18n.t("settings.audio.outputSubtitle")
            SectionLabel { text: I18n.t("settings.audio.outputDevice") }
            DeviceChoice {
                objectName: "outputDeviceChoice"
                Layout.preferredWidth: 360
                label: I18n.t("settings.audio.outputDevice")
                devices: deviceList.outputs
                selectedId: SettingsStore.outputDeviceId
                fallbackKey: "settings.audio.deviceLabelSpeaker"
                onChosen: id => SettingsStore.setOutputDeviceId(id)
            }
            LabelledSlider {
                objectName: "outputVolumeSlider"
                Layout.fillWidth: true
                label: I18n.t("settings.audio.outputGain", { value: SettingsStore.outputVolume })
                from: 0
                to: 100
                value: SettingsStore.outputVolume
                onMoved: value => SettingsStore.setOutputVolume(value)
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            title: I18n.t("settings.audio.roomEffectsTitle")
            subtitle: I18n.t("settings.audio.roomEffectsSubtitle")
            LabelledSlider {
                objectName: "roomEffectsSlider"
                Layout.fillWidth: true
                label: I18n.t("settings.audio.roomEffectsVolume", { value: SettingsStore.roomSoundEffectsVolume })
                from: 0
                to: 100
                value: SettingsStore.roomSoundEffectsVolume
                onMoved: value => SettingsStore.setRoomSoundEffectsVolume(value)
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            SettingsSwitch {
                objectName: "noiseSuppressionSwitch"
                Layout.fillWidth: true
                text: I18n.t("settings.audio.noiseSuppressionTitle")
                subtitle: I18n.t("settings.audio.noiseSuppressionSubtitle")
                checked: SettingsStore.noiseSuppressionEnabled
                onToggled: checked => SettingsStore.setNoiseSuppressionEnabled(checked)
            }
            SettingsSwitch {
                objectName: "echoCancellationSwitch"
                Layout.fillWidth: true
                text: I18n.t("settings.audio.echoCancellationTitle")
                subtitle: I18n.t("settings.audio.echoCancellationSubtitle")
                checked: SettingsStore.echoCancellationEnabled
                onToggled: checked => SettingsStore.setEchoCancellationEnabled(checked)
            }
            SettingsSwitch {
                objectName: "autoGainControlSwitch"
                Layout.fillWidth: true
                text: I18n.t("settings.audio.autoGainControlTitle")
                subtitle: I18n.t("settings.audio.autoGainControlSubtitle")
                checked: SettingsStore.autoGainControlEnabled
                onToggled: checked => SettingsStore.setAutoGainControlEnabled(checked)
            }
        }
    }
}
