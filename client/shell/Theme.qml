pragma Singleton
import QtQuick

// Visual tokens of the client, defined once.
QtObject {
    readonly property color background: "#1e1f24"
    readonly property color surface: "#26272d"
    readonly property color surfaceRaised: "#2f3037"
    readonly property color titleBar: "#17181c"
    readonly property color border: "#3a3b43"
    readonly property color text: "#eceef2"
    readonly property color textMuted: "#a3a6b1"
    readonly property color accent: "#5b8def"
    readonly property color success: "#3fb27f"
    readonly property color danger: "#e5534b"
    readonly property color info: "#5b8def"
    readonly property color hover: "#ffffff14"

    readonly property int titleBarHeight: 32
    readonly property int radius: 8
    readonly property int spacing: 8
    readonly property int fontSize: 14
    readonly property int fontSizeSmall: 12
    readonly property string fontFamily: "Noto Sans"
}
