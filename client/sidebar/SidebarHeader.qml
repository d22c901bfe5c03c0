import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Murmela.I18n
import Murmela.Controls
// The sidebar's banner: the server's background, its icon or initials, its name and the menu button.
Item {
    id: header
    property var server: null
    property string serverName: ""
    // Whether the server menu is open, so that a left click on the button closes it again.
    property bool menuOpen: false
    signal menuRequested(Item anchor)
    signal menuCloseRequested()

    function initials(name) {
        const words = name.split(" ").filter(w => w !== "")
        return words.slice(0, 2).map(w => w.charAt(0)).join("").toUpperCase()
    }

    implicitHeight: 96
    clip: true
    Image {
        anchors.fill: parent
        source: header.server && header.server.backgroundUrl ? header.server.backgroundUrl : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        opacity: 0.55
        Accessible.name: I18n.t("channelSidebar.backgroundAlt", { name: header.serverName })
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.shade }
            GradientStop { position: 1; color: Theme.surfacePanel }
        }
    }
    T.AbstractButton {
        id: serverMenuButton
        objectName: "serverMenuButton"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
        height: 44
        leftPadding: 6
        rightPadding: 10
        topPadding: 0
        bottomPadding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: I18n.t("channelSidebar.serverMenuAria", { name: header.serverName })
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: {
            if (header.menuOpen)
                header.menuCloseRequested()
            else
                header.menuRequested(serverMenuButton)
        }
        background: Rectangle {
            radius: Theme.radius
            color: serverMenuButton.down ? Theme.pressed : serverMenuButton.hovered ? Theme.hover : "transparent"
            FocusRing { control: serverMenuButton; controlRadius: Theme.radius }
        }
        contentItem: RowLayout {
            spacing: 10
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: Theme.radius
                color: Theme.surfaceHigh
                clip: true
                Text {
                    anchors.centerIn: parent
                    visible: serverIcon.status !== Image.Ready
                    text: header.initials(header.serverName)
                    color: Theme.mutedStrong
                    font.family: Theme.fontDisplay
                    font.pixelSize: Theme.fontSizeSmall
                    font.bold: true
                }
                Image {
                    id: serverIcon
                    anchors.fill: parent
                    source: header.server && header.server.iconUrl ? header.server.iconUrl : ""
                    visible: status === Image.Ready
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            Text {
                objectName: "sidebarServerName"
                Layout.fillWidth: true
                text: header.serverName
                color: Theme.text
                font.family: Theme.fontDisplay
                font.pixelSize: Theme.fontSize + 3
                font.bold: true
                elide: Text.ElideRight
            }
            Icon { name: "chevron-down"; color: Theme.muted; size: Theme.iconSizeSmall + 2 }
        }
        // The button takes the left button only; a right click opens the menu as well.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: header.menuRequested(serverMenuButton)
        }
    }
}
