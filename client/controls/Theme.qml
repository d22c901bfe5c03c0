pragma Singleton
import QtQuick

// The visual tokens of the whole client, defined once: every screen draws its colours, shadows and
// fonts from here and never writes a colour of its own.
QtObject {
    id: theme

    // Surfaces, from the window background up.
    readonly property color surface: "#10141a"
    readonly property color surfaceLow: "#181c22"
    readonly property color surfacePanel: "#1c2026"
    readonly property color surfaceHigh: "#262a31"
    readonly property color surfaceHighest: "#31353c"
    readonly property color surfaceBright: "#353940"

    // Text and accents. Every text and icon colour meets its contrast level on every surface above
    // (tests/theme checks the pairs): 4.5:1 for body text, 3:1 for large text, icons and marks.
    readonly property color text: "#dfe2eb"
    readonly property color muted: "#9aa3b7"
    readonly property color mutedStrong: "#b6c7eb"
    readonly property color textDisabled: "#8a93a5"
    readonly property color primary: "#adc6ff"
    readonly property color primaryHover: "#bed2ff"
    readonly property color primaryPressed: "#95b6fb"
    readonly property color primaryStrong: "#6ea6ff"
    readonly property color secondaryStrong: "#394968"
    readonly property color danger: "#ffb4ab"
    readonly property color dangerHover: "#ffc7c0"
    readonly property color dangerPressed: "#f59d93"
    readonly property color dangerSurface: Qt.rgba(0xff / 255, 0xb4 / 255, 0xab / 255, 0.12)
    readonly property color success: "#3ddc84"
    readonly property color warning: "#faa81a"
    readonly property color link: "#8ab4ff"
    readonly property color linkHover: "#b3ceff"
    readonly property color mention: "#adc6ff"
    readonly property color mentionSurface: "#24304a"
    readonly property color highlightSurface: "#1f2d4a"
    // An @everyone-style broadcast in a message.
    readonly property color broadcast: "#f5d48a"
    readonly property color broadcastSurface: "#4a3d1c"
    readonly property color focus: "#adc6ff"
    // A count that asks for attention (unread mentions), with the text drawn on it.
    readonly property color alert: "#d22d39"
    readonly property color textOnAlert: "#ffffff"
    readonly property color textOnDanger: surface

    // Presence and voice marks.
    readonly property color statusOnline: "#3ba55d"
    readonly property color statusIdle: "#faa81a"
    readonly property color statusDnd: "#f25c60"
    readonly property color statusOffline: "#8a93a5"
    readonly property color speaking: success
    // A member whose role has no colour of its own.
    readonly property color roleDefault: "#8a93a5"

    // The microphone test's level bars: lit low, middle and high, and unlit.
    readonly property color meterLow: "#4b8eff"
    readonly property color meterMid: "#8fb7ff"
    readonly property color meterHigh: "#d5e4ff"
    readonly property color meterOff: "#3f4147"

    // Hairlines.
    readonly property color ghostLine: Qt.rgba(0xc1 / 255, 0xc6 / 255, 0xd7 / 255, 0.14)
    readonly property color ghostLineSoft: Qt.rgba(0xc1 / 255, 0xc6 / 255, 0xd7 / 255, 0.08)
    readonly property color ghostLineStrong: Qt.rgba(0xc1 / 255, 0xc6 / 255, 0xd7 / 255, 0.28)
    // The outline of a control whose shape must be seen (switch track, check box): 3:1 on panels.
    readonly property color controlLine: "#8a93a5"

    // Shadows and the panel blur: offsets and radii in pixels.
    readonly property QtObject shadowAmbient: QtObject {
        readonly property real offsetX: 0
        readonly property real offsetY: 30
        readonly property real blur: 80
        readonly property color color: Qt.rgba(0x04 / 255, 0x0a / 255, 0x12 / 255, 0.42)
    }
    readonly property QtObject shadowSoft: QtObject {
        readonly property real offsetX: 0
        readonly property real offsetY: 18
        readonly property real blur: 42
        readonly property color color: Qt.rgba(0x04 / 255, 0x0a / 255, 0x12 / 255, 0.28)
    }
    readonly property real blurPanel: 28

    // Fonts: the first family of each list that is installed, else the system's sans-serif.
    function firstInstalled(families) {
        const installed = Qt.fontFamilies()
        for (let i = 0; i < families.length; ++i) {
            if (installed.indexOf(families[i]) >= 0)
                return families[i]
        }
        return "sans-serif"
    }
    readonly property string fontDisplay: firstInstalled(["Manrope", "Segoe UI"])
    readonly property string fontBody: firstInstalled(["Inter", "Segoe UI"])

    // States built on the tokens above.
    readonly property color hover: Qt.rgba(0xc1 / 255, 0xc6 / 255, 0xd7 / 255, 0.08)
    readonly property color pressed: Qt.rgba(0xc1 / 255, 0xc6 / 255, 0xd7 / 255, 0.14)
    readonly property color selection: Qt.rgba(0xad / 255, 0xc6 / 255, 0xff / 255, 0.16)
    // Selected text inside a field: opaque so the text on it keeps its contrast.
    readonly property color textSelection: "#34507f"
    readonly property color scrim: Qt.rgba(0x04 / 255, 0x0a / 255, 0x12 / 255, 0.7)
    readonly property color scrimStrong: Qt.rgba(0x04 / 255, 0x0a / 255, 0x12 / 255, 0.88)
    // The shade over a banner picture, so the text on it stays legible.
    readonly property color shade: Qt.rgba(0x10 / 255, 0x14 / 255, 0x1a / 255, 0.1)
    readonly property color fillDisabled: surfaceHighest
    readonly property color textOnPrimary: surface
    readonly property color textOnAccent: surface
    readonly property color tooltip: surfaceBright

    // Sizes.
    readonly property int titleBarHeight: 36
    readonly property int radius: 10
    readonly property int radiusSmall: 6
    readonly property int radiusLarge: 18
    readonly property int spacing: 8
    readonly property int fontSize: 14
    readonly property int fontSizeSmall: 12
    readonly property int fontSizeTitle: 22
    readonly property int fontSizeKicker: 11
    readonly property int iconSize: 18
    readonly property int iconSizeSmall: 14
    readonly property int controlHeight: 34
    readonly property int focusRingWidth: 2

    // Names the first screens were written against; each one is a token above.
    readonly property color background: surface
    readonly property color surfaceRaised: surfaceHigh
    readonly property color titleBar: surfaceLow
    readonly property color border: ghostLine
    readonly property color textMuted: muted
    readonly property color accent: primaryStrong
    readonly property color info: mutedStrong
    readonly property string fontFamily: fontBody
}
