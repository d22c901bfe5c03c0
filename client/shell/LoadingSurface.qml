import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// The workspace start: shown until the first loads, the hub and the first server are ready.
Rectangle {
    objectName: "workspaceLoading"
    color: Theme.surface

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(520, parent.width - 64)
        spacing: 10
        Text {
            text: I18n.t("app.page.loading.kicker")
            color: Theme.primary
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeKicker
            font.bold: true
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.4
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("app.page.loading.title")
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: 28
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("app.page.loading.body")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
        }
        Rectangle {
            id: track
            Layout.fillWidth: true
            Layout.topMargin: 14
            implicitHeight: 4
            radius: 2
            color: Theme.surfaceHigh
            clip: true
            Rectangle {
                width: track.width / 3
                height: parent.height
                radius: 2
                color: Theme.primaryStrong
                NumberAnimation on x {
                    from: -track.width / 3
                    to: track.width
                    duration: 1400
                    loops: Animation.Infinite
                }
            }
        }
        Text {
            text: I18n.t("app.page.loading.status")
            color: Theme.mutedStrong
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
        }
    }
}
