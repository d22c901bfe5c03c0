import QtQuick
import Murmela.Controls
import QtQuick.Layouts
import Murmela.Shell

// Client-drawn title bar: brand, drag area and, inside the desktop host, the window buttons.
Rectangle {
    id: bar
    objectName: "titleBar"
    implicitHeight: Theme.titleBarHeight
    color: Theme.titleBar

    MouseArea {
        id: dragArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        property point pressPoint
        property bool dragging: false
        onPressed: (mouse) => { pressPoint = Qt.point(mouse.x, mouse.y); dragging = false }
        onPositionChanged: (mouse) => {
            if (dragging || !(mouse.buttons & Qt.LeftButton))
                return
            if (Math.abs(mouse.x - pressPoint.x) >= 4 || Math.abs(mouse.y - pressPoint.y) >= 4) {
                dragging = true
                WindowChrome.startDragging()
            }
        }
        onDoubleClicked: WindowChrome.toggleMaximize()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.leftMargin: 10
            Layout.alignment: Qt.AlignVCenter
            width: 16; height: 16; radius: 5
            color: Theme.primaryStrong
            Text {
                anchors.centerIn: parent
                text: "M"
                color: Theme.textOnAccent
                font.pixelSize: 11
                font.bold: true
            }
        }
        Text {
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
            text: "Murmela"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            font.family: Theme.fontFamily
            font.bold: true
        }
        Item { Layout.fillWidth: true }

        TitleBarButton {
            objectName: "minimizeButton"
            visible: WindowChrome.desktopHost
            iconName: "minus"
            toolTip: "Küçült"
            onClicked: WindowChrome.minimize()
        }
        TitleBarButton {
            objectName: "maximizeButton"
            visible: WindowChrome.desktopHost
            iconName: WindowChrome.maximized ? "copy" : "square"
            toolTip: WindowChrome.maximized ? "Eski boyuta getir" : "Büyüt"
            onClicked: WindowChrome.toggleMaximize()
        }
        TitleBarButton {
            objectName: "closeButton"
            visible: WindowChrome.desktopHost
            iconName: "x"
            toolTip: "Kapat"
            hoverColor: Theme.danger
            hoverIconColor: Theme.textOnDanger
            onClicked: WindowChrome.close()
        }
    }
}
