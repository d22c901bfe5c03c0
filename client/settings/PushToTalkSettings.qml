import QtQuick
import QtQuick.Layouts
import Murmela.Controls
import Murmela.Core
import Murmela.I18n
import Murmela.Settings
// The voice mode and, in push-to-talk mode, the shortcut: capture, "Use default", the default's hint and
// one status line (the last capture's text, else the registration's state).
SettingsSection {
    id: section
    signal resetShortcutRequested()
    readonly property bool pushToTalk: SettingsStore.voiceActivationMode === "push-to-talk"
    readonly property string registrationError: {
        const error = SettingsStore.pushToTalkRegistrationError
        if (!error)
            return ""
        // The push-to-talk service may leave a dictionary key rather than a text.
        return error.startsWith("pushToTalk.") ? I18n.t(error) : error
    }

    title: I18n.t("settings.audio.voiceModeTitle")
    subtitle: I18n.t("settings.audio.voiceModeSubtitle")

    RowLayout {
        spacing: 8
        ActionButton {
            objectName: "voiceModeOpenMic"
            kind: section.pushToTalk ? "secondary" : "primary"
            text: I18n.t("settings.audio.voiceMode.openMic")
            Accessible.checkable: true
            Accessible.checked: !section.pushToTalk
            onClicked: SettingsStore.setVoiceActivationMode("open-mic")
        }
        ActionButton {
            objectName: "voiceModePushToTalk"
            kind: section.pushToTalk ? "primary" : "secondary"
            text: I18n.t("settings.audio.voiceMode.pushToTalk")
            Accessible.checkable: true
            Accessible.checked: section.pushToTalk
            onClicked: SettingsStore.setVoiceActivationMode("push-to-talk")
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: section.pushToTalk
        spacing: 8
        SectionLabel {
            text: I18n.t("settings.audio.pushToTalkLabel")
        }
        RowLayout {
            spacing: 8
            ActionButton {
                id: captureButton
                objectName: "pushToTalkCapture"
                Layout.minimumWidth: 220
                text: recorder.capturing ? I18n.t("settings.audio.pushToTalkCapture")
                    : (recorder.format(SettingsStore.pushToTalkShortcut) || I18n.t("pushToTalk.unassigned"))
                Accessible.name: I18n.t("settings.audio.pushToTalkLabel") + ": " + text
                onClicked: {
                    forceActiveFocus()
                    recorder.start()
                }
                onActiveFocusChanged: if (!activeFocus) recorder.stop()
                // Keeps the window's shortcuts (the dialog's Escape among them) from taking the press.
                Keys.onShortcutOverride: event => event.accepted = recorder.capturing
            }
            ActionButton {
                objectName: "pushToTalkReset"
                kind: "ghost"
                text: I18n.t("settings.audio.pushToTalkReset")
                onClicked: section.resetShortcutRequested()
            }
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("settings.audio.pushToTalkDefaultHint", { value: recorder.format("Alt+Shift+V") })
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "pushToTalkStatus"
            Layout.fillWidth: true
            visible: text !== ""
            text: recorder.captureTextKey !== "" ? I18n.t(recorder.captureTextKey)
                : SettingsStore.pushToTalkRegistrationStatus === "registered" ? I18n.t("settings.audio.pushToTalkRegistered")
                : SettingsStore.pushToTalkRegistrationStatus === "unsupported" || SettingsStore.pushToTalkRegistrationStatus === "error" ? section.registrationError
                : ""
            color: SettingsStore.pushToTalkRegistrationStatus === "registered" && recorder.captureTextKey === "" ? Theme.success : Theme.mutedStrong
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ShortcutRecorder {
        id: recorder
        objectName: "shortcutRecorder"
        item: captureButton
    }
    Connections {
        target: SettingsStore
        function onVoiceActivationModeChanged() {
            if (SettingsStore.voiceActivationMode !== "push-to-talk") {
                recorder.stop()
                recorder.clearText()
            }
        }
    }
}
