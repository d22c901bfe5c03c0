import QtQuick
import QtQuick.Layouts
import Murmela

// Stands in for the server dock until that screen exists: the home button and one button per server.
Panel {
    id: dock
    objectName: "serverDock"
    implicitHeight: 60
    radius: Theme.radiusLarge

    function initials(name) {
        const words = name.split(" ").filter(w => w !== "")
        return words.slice(0, 2).map(w => w.charAt(0)).join("").toUpperCase()
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
        spacing: 8

        DockButton {
            objectName: "homeButton"
            label: "M"
            tooltip: I18n.t("serverSidebar.homeAria")
            active: WorkspaceStore.activeWorkspace === "friends"
            onClicked: Navigation.selectHome()
        }
        Rectangle { implicitWidth: 1; implicitHeight: 28; color: Theme.ghostLine }
        Repeater {
            model: ServerStore.servers
            DockButton {
                required property string id
                required property string name
                required property var iconUrl
                objectName: "serverButton-" + name
                label: dock.initials(name)
                image: iconUrl ? iconUrl : ""
                tooltip: name
                active: WorkspaceStore.activeWorkspace === "server" && ServerStore.activeServerId === id
                onClicked: Navigation.openServer(id)
            }
        }
        Item { Layout.fillWidth: true }
    }

    component DockButton: Rectangle {
        id: button
        property string label: ""
        property string image: ""
        property string tooltip: ""
        property bool active: false
        signal clicked()
        implicitWidth: 40
        implicitHeight: 40
        radius: active ? Theme.radius : 20
        color: active ? Theme.primaryStrong : mouse.containsMouse ? Theme.surfaceBright : Theme.surfaceHigh
        Accessible.name: tooltip
        Behavior on radius { NumberAnimation { duration: 120 } }
        Text {
            anchors.centerIn: parent
            visible: icon.status !== Image.Ready
            text: button.label
            color: button.active ? Theme.onAccent : Theme.mutedStrong
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSize
            font.bold: true
        }
        Image {
            id: icon
            anchors.fill: parent
            anchors.margins: 2
            source: button.image
            visible: status === Image.Ready
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
