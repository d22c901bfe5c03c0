import QtQuick
import Murmela.Controls
import Murmela.Reactions
// The reactions under a message: a pill per reaction with its details button, the add button, and the
// picker and details dialog, each built only while open. With nothing to show only the picker's anchor
// remains.
Item {
    id: tray
    objectName: "reactionTray"

    property string scope: "channel"
    property string serverId: ""
    property string channelId: ""
    property string conversationId: ""
    property string messageId: ""
    property var reactions: []
    // Conversations show the add button even without reactions; channel rows open the picker themselves.
    property bool showAddWhenEmpty: scope === "conversation"
    readonly property alias viewModel: trayModel
    readonly property bool empty: !strip.visible

    function openPicker() { trayModel.openPicker() }
    function closePicker() { trayModel.closePicker() }

    implicitWidth: strip.visible ? strip.implicitWidth : 0
    implicitHeight: strip.visible ? strip.implicitHeight : 0

    ReactionTrayViewModel {
        id: trayModel
        scope: tray.scope
        serverId: tray.serverId
        channelId: tray.channelId
        conversationId: tray.conversationId
        messageId: tray.messageId
        reactions: tray.reactions || []
        showAddWhenEmpty: tray.showAddWhenEmpty
    }

    Flow {
        id: strip
        width: tray.width
        spacing: 4
        visible: trayModel.pills.length > 0 || trayModel.addVisible

        Repeater {
            model: trayModel.pills
            delegate: Row {
                id: pillRow
                required property var modelData
                spacing: 0
                ReactionPill {
                    objectName: "reactionPill:" + pillRow.modelData.key
                    reaction: pillRow.modelData
                    enabled: trayModel.canReact && !pillRow.modelData.busy
                    onClicked: trayModel.togglePill(pillRow.modelData.key)
                }
                IconButton {
                    objectName: "reactionDetails:" + pillRow.modelData.key
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 3
                    iconName: "user"
                    iconSize: Theme.iconSizeSmall - 2
                    toolTip: "Kimler tepki verdi"
                    Accessible.name: pillRow.modelData.detailsLabel
                    onClicked: trayModel.openDetails(pillRow.modelData.key)
                }
            }
        }
        IconButton {
            objectName: "reactionAdd"
            visible: trayModel.addVisible
            padding: 4
            iconName: "smile"
            iconSize: Theme.iconSizeSmall
            toolTip: "Tepki ekle"
            checkable: true
            checked: trayModel.pickerOpen
            onClicked: trayModel.togglePicker()
        }
    }

    // Where the picker opens: under the strip, or where the tray sits when it shows nothing.
    Item {
        id: pickerAnchor
        y: strip.visible ? strip.height : 0
        width: 1
        height: 1
    }

    Loader {
        id: pickerLoader
        active: trayModel.pickerOpen
        sourceComponent: ReactionPicker {
            parent: pickerAnchor
            tray: trayModel
        }
    }

    Loader {
        active: trayModel.detailsOpen
        sourceComponent: ReactionDetailsDialog { tray: trayModel }
    }
}
