import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// The line above the tree: its label and, for those who may create, the add buttons.
RowLayout {
    id: toolbar
    property bool canCreate: false
    signal createRequested(string kind)
    spacing: 4

    SectionLabel {
        Layout.fillWidth: true
        text: I18n.t("channelSidebar.toolbar.channels")
    }
    ToolButton {
        objectName: "addChannelButton"
        visible: toolbar.canCreate
        glyph: "#"
        tip: I18n.t("channelSidebar.toolbar.addChannel")
        onClicked: toolbar.createRequested("channel")
    }
    ToolButton {
        objectName: "addCategoryButton"
        visible: toolbar.canCreate
        glyph: "≡"
        tip: I18n.t("channelSidebar.toolbar.addCategory")
        onClicked: toolbar.createRequested("category")
    }

    component ToolButton: Rectangle {
        id: tool
        property string glyph: ""
        property string tip: ""
        signal clicked()
        implicitWidth: 26
        implicitHeight: 26
        radius: Theme.radiusSmall
        color: toolMouse.containsMouse ? Theme.hover : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: tip
        Text {
            anchors.centerIn: parent
            text: tool.glyph
            color: Theme.mutedStrong
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSize + 1
            font.bold: true
        }
        ToolTip.visible: toolMouse.containsMouse
        ToolTip.text: tip
        ToolTip.delay: 400
        MouseArea {
            id: toolMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tool.clicked()
        }
    }
}
