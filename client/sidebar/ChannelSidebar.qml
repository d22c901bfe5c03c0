import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.Core
import Murmela.Controls
import Murmela.Shell
import Murmela.Sidebar
// The channel sidebar of the active server: the banner with the server menu, the toolbar, and the tree
// of categories and channels with their badges, voice rosters, menus, dialogs and drag-and-drop order.
Panel {
    id: sidebar
    objectName: "channelSidebar"
    property string serverId: ""
    signal removeServerRequested(string serverId, string serverName)
    // A person's member popout (source "member-list").
    signal memberProfileRequested(string userId)
    readonly property var server: (ServerStore.servers.count, ServerStore.serverById(serverId))
    readonly property string serverName: server && server.name ? server.name : ""

    // Drag: the pressed row (pending), then the dragged one once the pointer moved 6 px.
    property var pending: null
    property var dragged: null
    property var target: ({})
    property point pointer: Qt.point(0, 0)
    property bool dragEnded: false
    // The row the channel menu was opened on.
    property var menuRow: ({})

    SidebarViewModel { id: controller; objectName: "sidebarViewModel"; serverId: sidebar.serverId }
    VoicePeople { id: voicePeople; objectName: "voicePeople"; serverId: sidebar.serverId }
    VoiceMemberDrag {
        id: memberDrag
        objectName: "voiceMemberDrag"
        serverId: sidebar.serverId
        layoutBusy: controller.reordering
    }

    function rowInfo(row) {
        return { kind: row.kind, id: row.id, name: row.name, type: row.type, key: row.key }
    }
    function press(row, item, x, y) {
        dragEnded = false
        if (!controller.canReorder || controller.reordering)
            return
        const p = item.mapToItem(sidebar, x, y)
        pending = { row: rowInfo(row), x: p.x, y: p.y }
    }
    function move(item, x, y) {
        if (!pending)
            return
        const p = item.mapToItem(sidebar, x, y)
        if (!dragged) {
            if (Math.hypot(p.x - pending.x, p.y - pending.y) < 6)
                return
            dragged = pending.row
        }
        pointer = p
        const c = item.mapToItem(tree.contentItem, x, y)
        const inside = item.mapToItem(tree, x, y)
        if (inside.x < 0 || inside.x > tree.width || inside.y < 0 || inside.y > tree.height) {
            target = ({})
            return
        }
        const index = tree.indexAt(c.x, c.y)
        if (index < 0) {
            target = c.y > 0 ? controller.endOfTopLevel() : ({})
            return
        }
        const over = tree.itemAtIndex(index)
        target = controller.dropTarget(index, over ? (c.y - over.y) / over.height : 0, dragged.kind)
    }
    function release() {
        if (dragged) {
            dragEnded = true
            if (target.scope !== undefined)
                controller.moveItem(dragged.kind, dragged.id, target)
        }
        cancelDrag()
    }
    function cancelDrag() {
        pending = null
        dragged = null
        target = ({})
    }
    function openEntityMenu(row, item, x, y) {
        const channel = row.kind === "channel"
        // Notification level and mute are the user's own; the edit items follow the rights.
        const canEdit = controller.canEditChannels || controller.canDeleteChannels
        if (!channel && !canEdit && !controller.canCreateChannels)
            return
        menuRow = row
        const p = item.mapToItem(sidebar, x, y)
        channelMenu.popup(sidebar, p.x, p.y)
    }
    // The voice channel row under a dragged person (in sidebar coordinates).
    function voiceDragOver(p) {
        const inside = sidebar.mapToItem(tree, p.x, p.y)
        if (inside.x < 0 || inside.x > tree.width || inside.y < 0 || inside.y > tree.height) {
            memberDrag.hover("")
            return
        }
        const c = sidebar.mapToItem(tree.contentItem, p.x, p.y)
        const over = tree.itemAtIndex(tree.indexAt(c.x, c.y))
        memberDrag.hover(over && over.isVoice ? over.id : "")
    }
    function openVoiceMenu(person, item, x, y) {
        voiceMenu.person = person
        voiceMenu.openAt(sidebar, item.mapToItem(null, x, y))
    }
    function createAtEnd(kind) {
        channelDialog.openCreate(kind, "", "", controller.endOfTopLevel())
    }

    // A click that ends a drag is not a click on the row.
    function activate(row) {
        if (dragEnded) {
            dragEnded = false
            return
        }
        if (row.isCategory)
            controller.toggleCategory(row.id)
        else
            Navigation.selectChannel(row.id)
    }

    Connections {
        target: sidebar.Window.window
        function onActiveChanged() {
            if (!sidebar.Window.window.active) {
                sidebar.cancelDrag()
                memberDrag.cancel()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SidebarHeader {
            Layout.fillWidth: true
            server: sidebar.server
            serverName: sidebar.serverName
            menuOpen: serverMenu.visible
            onMenuRequested: anchor => serverMenu.popup(anchor, 0, anchor.height + 4)
            onMenuCloseRequested: serverMenu.close()
        }

        SidebarToolbar {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 10
            Layout.topMargin: 6
            Layout.bottomMargin: 4
            canCreate: controller.canCreateChannels
            onCreateRequested: kind => sidebar.createAtEnd(kind)
        }

        ListView {
            id: tree
            objectName: "channelTree"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.bottomMargin: 8
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: controller.rows
            onContentYChanged: channelMenu.close()
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: ChannelRow {
                id: row
                width: ListView.view.width
                dragged: sidebar.dragged
                dropTarget: sidebar.target
                onDragPressed: (item, x, y) => sidebar.press(row, item, x, y)
                onDragMoved: (item, x, y) => sidebar.move(item, x, y)
                onDragReleased: sidebar.release()
                onDragCanceled: sidebar.cancelDrag()
                onMenuRequested: (entity, item, x, y) => sidebar.openEntityMenu(entity, item, x, y)
                onActivated: sidebar.activate(row)
                serverId: sidebar.serverId
                people: voicePeople
                voiceDrag: memberDrag
                dragSpace: sidebar
                onVoiceDragOver: point => sidebar.voiceDragOver(point)
                onVoiceProfileRequested: userId => sidebar.memberProfileRequested(userId)
                onVoiceMenuRequested: (person, item, x, y) => sidebar.openVoiceMenu(person, item, x, y)
            }
            // Below the last row: the end of the top level.
            footer: Item {
                width: tree.width
                height: 40
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: event => {
                        if (!controller.canCreateChannels)
                            return
                        const p = mapToItem(sidebar, event.x, event.y)
                        insertMenu.popup(sidebar, p.x, p.y)
                    }
                }
            }
        }
    }

    DragPreview {
        dragged: sidebar.dragged
        x: sidebar.pointer.x + 8
        y: sidebar.pointer.y + 8
        z: 10
    }

    VoiceDragPreview {
        visible: memberDrag.dragging
        label: memberDrag.label
        x: memberDrag.pointer.x + 8
        y: memberDrag.pointer.y + 8
        z: 10
    }

    VoiceMemberMenu {
        id: voiceMenu
        serverId: sidebar.serverId
        people: voicePeople
        onProfileRequested: userId => sidebar.memberProfileRequested(userId)
    }

    ServerMenu {
        id: serverMenu
        canCreate: controller.canCreateChannels
        isOwner: controller.isOwner
        onCreateRequested: kind => Qt.callLater(sidebar.createAtEnd, kind)
        onRemoveRequested: Qt.callLater(() => sidebar.removeServerRequested(sidebar.serverId, sidebar.serverName))
    }

    ChannelMenu {
        id: channelMenu
        row: sidebar.menuRow
        canCreate: controller.canCreateChannels
        canEdit: controller.canEditChannels
        canDelete: controller.canDeleteChannels
        onCreateInCategoryRequested: Qt.callLater(channelDialog.openCreate, "channel", sidebar.menuRow.id,
                                                  sidebar.menuRow.name, controller.endOfCategory(sidebar.menuRow.id))
        onEditRequested: Qt.callLater(channelDialog.openEdit, sidebar.menuRow)
        onPermissionsRequested: Qt.callLater(permissionsDialog.openFor, sidebar.serverId, sidebar.menuRow)
        onDeleteRequested: Qt.callLater(channelDialog.openDelete, sidebar.menuRow)
        onNotificationLevelChosen: level => controller.setNotificationLevel(sidebar.menuRow.id, level)
        onMuteChosen: duration => controller.setMute(sidebar.menuRow.id, duration)
    }

    InsertMenu {
        id: insertMenu
        onCreateRequested: Qt.callLater(sidebar.createAtEnd, "channel")
    }

    ChannelDialog { id: channelDialog; viewModel: controller }
    PermissionsDialog { id: permissionsDialog }
}
