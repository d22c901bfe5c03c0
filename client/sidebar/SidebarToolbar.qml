import QtQuick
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
    IconButton {
        objectName: "addChannelButton"
        visible: toolbar.canCreate
        iconName: "hash"
        toolTip: I18n.t("channelSidebar.toolbar.addChannel")
        onClicked: toolbar.createRequested("channel")
    }
    IconButton {
        objectName: "addCategoryButton"
        visible: toolbar.canCreate
        iconName: "folder-plus"
        toolTip: I18n.t("channelSidebar.toolbar.addCategory")
        onClicked: toolbar.createRequested("category")
    }
}
