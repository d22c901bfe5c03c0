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

    // Text and accents.
    readonly property color text: "#dfe2eb"
    readonly property color muted: "#9aa3b7"
    readonly property color mutedStrong: "#b6c7eb"
    readonly property color primary: "#adc6ff"
    readonly property color primaryStrong: "#4b8eff"
    readonly property color secondaryStrong: "#394968"
    readonly property color danger: "#ffb4ab"

    // Hairlines.
    readonly property color ghostLine: Qt.rgba(0xc1 / 255, 0xc6 / 255, 0xd7 / 255, 0.14)
    readonly property color ghostLineSoft: Qt.rgba(0xc1 / 255, 0xc6 / 255, 0xd7 / 255, 0.08)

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
    readonly property color scrim: Qt.rgba(0x04 / 255, 0x0a / 255, 0x12 / 255, 0.7)
    readonly property color onPrimary: surface
    readonly property color onAccent: text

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

    // Names the first screens were written against; each one is a token above.
    readonly property color background: surface
    readonly property color surfaceRaised: surfaceHigh
    readonly property color titleBar: surfaceLow
    readonly property color border: ghostLine
    readonly property color textMuted: muted
    readonly property color accent: primaryStrong
    readonly property color success: primary
    readonly property color info: mutedStrong
    readonly property string fontFamily: fontBody
}
