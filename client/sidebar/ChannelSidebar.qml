import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Murmela.I18n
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
    readonly property var server: (ServerStore.servers.count, ServerStore.serverById(serverId))
    readonly property string serverName: server && server.name ? server.name : ""

    // Drag: the pressed row (pending), then the dragged one once the pointer moved 6 px.
    property var pending: null
    property var dragged: null
    property var target: ({})
    property point pointer: Qt.point(0, 0)
    property bool dragEnded: false
    // The row the entity menu was opened on.
    property var menuRow: ({})

    SidebarViewModel { id: viewModel; objectName: "sidebarViewModel"; serverId: sidebar.serverId }

    function initials(name) {
        const words = name.split(" ").filter(w => w !== "")
        return words.slice(0, 2).map(w => w.charAt(0)).join("").toUpperCase()
    }
    function rowInfo(row) {
        return { kind: row.kind, id: row.id, name: row.name, type: row.type, key: row.key }
    }
    function press(row, item, x, y) {
        dragEnded = false
        if (!viewModel.canReorder || viewModel.reordering)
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
            target = c.y > 0 ? viewModel.endOfTopLevel() : ({})
            return
        }
        const over = tree.itemAtIndex(index)
        target = viewModel.dropTarget(index, over ? (c.y - over.y) / over.height : 0, dragged.kind)
    }
    function release() {
        if (dragged) {
            dragEnded = true
            if (target.scope !== undefined)
                viewModel.moveItem(dragged.kind, dragged.id, target)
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
        const canEdit = viewModel.canEditChannels || viewModel.canDeleteChannels
        if (!channel && !canEdit && !viewModel.canCreateChannels)
            return
        menuRow = row
        const p = item.mapToItem(sidebar, x, y)
        entityMenu.popup(sidebar, p.x, p.y)
    }
    function createAtEnd(kind) {
        channelDialog.openCreate(kind, "", "", viewModel.endOfTopLevel())
    }

    Connections {
        target: sidebar.Window.window
        function onActiveChanged() { if (!sidebar.Window.window.active) sidebar.cancelDrag() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Banner: the server's background, its icon or initials, its name and menu.
        Item {
            Layout.fillWidth: true
            implicitHeight: 96
            clip: true
            Image {
                anchors.fill: parent
                source: sidebar.server && sidebar.server.backgroundUrl ? sidebar.server.backgroundUrl : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                opacity: 0.55
                Accessible.name: I18n.t("channelSidebar.backgroundAlt", { name: sidebar.serverName })
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0.06, 0.08, 0.1, 0.1) }
                    GradientStop { position: 1; color: Theme.surfacePanel }
                }
            }
            Rectangle {
                id: serverMenuButton
                objectName: "serverMenuButton"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
                height: 44
                radius: Theme.radius
                color: bannerMouse.containsMouse ? Theme.hover : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: I18n.t("channelSidebar.serverMenuAria", { name: sidebar.serverName })
                RowLayout {
                    anchors { fill: parent; leftMargin: 6; rightMargin: 10 }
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
                            text: sidebar.initials(sidebar.serverName)
                            color: Theme.mutedStrong
                            font.family: Theme.fontDisplay
                            font.pixelSize: Theme.fontSizeSmall
                            font.bold: true
                        }
                        Image {
                            id: serverIcon
                            anchors.fill: parent
                            source: sidebar.server && sidebar.server.iconUrl ? sidebar.server.iconUrl : ""
                            visible: status === Image.Ready
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                    }
                    Text {
                        objectName: "sidebarServerName"
                        Layout.fillWidth: true
                        text: sidebar.serverName
                        color: Theme.text
                        font.family: Theme.fontDisplay
                        font.pixelSize: Theme.fontSize + 3
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text { text: "▾"; color: Theme.muted; font.pixelSize: Theme.fontSize }
                }
                MouseArea {
                    id: bannerMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (serverMenu.visible && mouse.button === Qt.LeftButton)
                            serverMenu.close()
                        else
                            serverMenu.popup(serverMenuButton, 0, serverMenuButton.height + 4)
                    }
                }
            }
        }

        // Toolbar.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 10
            Layout.topMargin: 6
            Layout.bottomMargin: 4
            spacing: 4
            SectionLabel {
                Layout.fillWidth: true
                text: I18n.t("channelSidebar.toolbar.channels")
            }
            ToolButton {
                objectName: "addChannelButton"
                visible: viewModel.canCreateChannels
                glyph: "#"
                tip: I18n.t("channelSidebar.toolbar.addChannel")
                onClicked: sidebar.createAtEnd("channel")
            }
            ToolButton {
                objectName: "addCategoryButton"
                visible: viewModel.canCreateChannels
                glyph: "≡"
                tip: I18n.t("channelSidebar.toolbar.addCategory")
                onClicked: sidebar.createAtEnd("category")
            }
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
            model: viewModel.rows
            onContentYChanged: entityMenu.close()
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Item {
                id: row
                required property int index
                required property string key
                required property string kind
                required property string id
                required property string name
                required property string type
                required property string categoryId
                required property var topic
                required property int slowmodeSeconds
                required property int depth
                required property int childCount
                required property int topIndex
                required property int childIndex
                required property bool collapsed
                readonly property bool isCategory: kind === "category"
                readonly property bool isVoice: type === "voice"
                readonly property bool active: !isCategory && ServerStore.activeChannelId === id
                readonly property int unread: isCategory || isVoice ? 0 : (ReadStateStore.counts[id] || 0)
                readonly property int tags: isCategory ? 0 : (NotificationStore.channelTagCounts[id] || 0)
                readonly property var roster: isVoice ? VoiceRosterStore.channelModel(id) : null
                readonly property bool dropHere: {
                    const t = sidebar.target
                    if (t.scope === undefined || !sidebar.dragged)
                        return false
                    if (isCategory)
                        return t.scope === "category" && t.categoryId === id
                    return false
                }
                objectName: (isCategory ? "categoryRow-" : "channelRow-") + name
                width: ListView.view.width
                height: line.height + (isVoice ? rosterColumn.implicitHeight : 0)
                opacity: sidebar.dragged && sidebar.dragged.key === key ? 0.45 : 1

                Rectangle {
                    id: line
                    width: parent.width
                    height: row.isCategory ? 30 : 34
                    radius: Theme.radiusSmall
                    color: row.dropHere ? Theme.selection
                         : row.active ? Theme.selection : mouse.containsMouse ? Theme.hover : "transparent"
                    RowLayout {
                        anchors { fill: parent; leftMargin: 8 + row.depth * 10; rightMargin: 8 }
                        spacing: 8
                        Text {
                            visible: row.isCategory
                            text: row.collapsed ? "▸" : "▾"
                            color: Theme.muted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                        ChannelGlyph {
                            visible: !row.isCategory
                            channelType: row.type
                            color: row.active ? Theme.primary : Theme.muted
                        }
                        Text {
                            objectName: "rowName"
                            Layout.fillWidth: true
                            text: row.name
                            color: row.isCategory ? Theme.muted
                                 : row.active || row.unread > 0 ? Theme.text : Theme.muted
                            font.family: Theme.fontBody
                            font.pixelSize: row.isCategory ? Theme.fontSizeKicker : Theme.fontSize
                            font.bold: row.isCategory || (row.unread > 0 && !row.active)
                            font.capitalization: row.isCategory ? Font.AllUppercase : Font.MixedCase
                            font.letterSpacing: row.isCategory ? 1.1 : 0
                            elide: Text.ElideRight
                        }
                        CountBadge {
                            objectName: "peopleBadge"
                            visible: row.isVoice && count > 0
                            count: row.roster ? row.roster.count : 0
                            fill: Theme.secondaryStrong
                        }
                        CountBadge {
                            objectName: "mentionBadge"
                            count: row.tags
                            fill: "#e5484d"
                        }
                    }
                }
                Column {
                    id: rosterColumn
                    visible: row.isVoice
                    anchors { top: line.bottom; left: parent.left; right: parent.right; leftMargin: 30 + row.depth * 10 }
                    Repeater {
                        model: row.roster
                        VoicePerson {}
                    }
                }
                // Drops onto a row insert before it; a line shows where.
                Rectangle {
                    objectName: "dropLine"
                    visible: {
                        const t = sidebar.target
                        if (t.scope === undefined || !sidebar.dragged)
                            return false
                        if (row.depth === 0)
                            return t.scope === "top-level" && t.index === row.topIndex
                        return t.scope === "category" && t.categoryId === row.categoryId && t.index === row.childIndex
                    }
                    width: parent.width
                    height: 2
                    y: -2
                    color: Theme.primaryStrong
                }

                MouseArea {
                    id: mouse
                    anchors.fill: line
                    hoverEnabled: true
                    preventStealing: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: event => {
                        if (event.button === Qt.LeftButton)
                            sidebar.press(row, mouse, event.x, event.y)
                    }
                    onPositionChanged: event => sidebar.move(mouse, event.x, event.y)
                    onReleased: event => { if (event.button === Qt.LeftButton) sidebar.release() }
                    onCanceled: sidebar.cancelDrag()
                    onClicked: event => {
                        if (event.button === Qt.RightButton) {
                            sidebar.openEntityMenu({ kind: row.kind, id: row.id, name: row.name, type: row.type,
                                                     topic: row.topic, slowmodeSeconds: row.slowmodeSeconds },
                                                   mouse, event.x, event.y)
                            return
                        }
                        if (sidebar.dragEnded) {
                            sidebar.dragEnded = false
                            return
                        }
                        if (row.isCategory)
                            viewModel.toggleCategory(row.id)
                        else
                            Navigation.selectChannel(row.id)
                    }
                }
            }
            // Below the last row: the end of the top level.
            footer: Item {
                width: tree.width
                height: 40
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: event => {
                        if (!viewModel.canCreateChannels)
                            return
                        const p = mapToItem(sidebar, event.x, event.y)
                        insertMenu.popup(sidebar, p.x, p.y)
                    }
                }
            }
        }
    }

    // The card that follows the pointer while dragging.
    Rectangle {
        objectName: "dragPreview"
        visible: sidebar.dragged !== null
        x: sidebar.pointer.x + 8
        y: sidebar.pointer.y + 8
        z: 10
        width: previewRow.implicitWidth + 20
        height: 34
        radius: Theme.radius
        color: Theme.surfaceHighest
        border.color: Theme.primaryStrong
        RowLayout {
            id: previewRow
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: !sidebar.dragged ? "" : sidebar.dragged.kind === "category" ? "≡" : sidebar.dragged.type === "voice" ? "◉" : "#"
                color: Theme.primary
                font.pixelSize: Theme.fontSize
                font.bold: true
            }
            Text {
                text: !sidebar.dragged ? ""
                      : sidebar.dragged.kind === "category" ? I18n.t("channelSidebar.preview.moveCategory")
                      : sidebar.dragged.type === "voice" ? I18n.t("channelSidebar.preview.moveVoiceChannel")
                      : I18n.t("channelSidebar.preview.moveTextChannel")
                color: Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeKicker
            }
            Text {
                text: sidebar.dragged ? sidebar.dragged.name : ""
                color: Theme.text
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                font.bold: true
            }
        }
    }

    Menu {
        id: serverMenu
        objectName: "sidebarServerMenu"
        MenuItem {
            objectName: "menuCreateChannelTop"
            visible: viewModel.canCreateChannels
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.serverMenu.createChannel")
            onTriggered: Qt.callLater(sidebar.createAtEnd, "channel")
        }
        MenuItem {
            objectName: "menuCreateCategory"
            visible: viewModel.canCreateChannels
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.serverMenu.createCategory")
            onTriggered: Qt.callLater(sidebar.createAtEnd, "category")
        }
        MenuSeparator { visible: viewModel.canCreateChannels; height: visible ? implicitHeight : 0 }
        MenuItem {
            objectName: "menuRemoveServer"
            text: viewModel.isOwner ? I18n.t("channelSidebar.serverMenu.deleteServer")
                                     : I18n.t("channelSidebar.serverMenu.leaveServer")
            onTriggered: Qt.callLater(() => sidebar.removeServerRequested(sidebar.serverId, sidebar.serverName))
        }
    }

    Menu {
        id: entityMenu
        objectName: "entityMenu"
        readonly property bool onChannel: sidebar.menuRow.kind === "channel"
        MenuItem {
            objectName: "menuCreateInCategory"
            visible: !entityMenu.onChannel && viewModel.canCreateChannels
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.serverMenu.createChannel")
            onTriggered: Qt.callLater(channelDialog.openCreate, "channel", sidebar.menuRow.id, sidebar.menuRow.name,
                                      viewModel.endOfCategory(sidebar.menuRow.id))
        }
        MenuItem {
            objectName: "menuEdit"
            visible: viewModel.canEditChannels || viewModel.canDeleteChannels
            height: visible ? implicitHeight : 0
            enabled: viewModel.canEditChannels
            text: I18n.t("common.settings")
            onTriggered: Qt.callLater(channelDialog.openEdit, sidebar.menuRow)
        }
        MenuItem {
            objectName: "menuPermissions"
            visible: viewModel.canEditChannels || viewModel.canDeleteChannels
            height: visible ? implicitHeight : 0
            enabled: viewModel.canEditChannels
            text: I18n.t("common.permissions")
            onTriggered: Qt.callLater(permissionsDialog.openFor, sidebar.serverId, sidebar.menuRow)
        }
        MenuSeparator { visible: entityMenu.onChannel; height: visible ? implicitHeight : 0 }
        MenuSection { visible: entityMenu.onChannel; text: I18n.t("channelSidebar.notifications.label") }
        MenuItem {
            objectName: "menuLevel-Default"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.notifications.Default")
            onTriggered: viewModel.setNotificationLevel(sidebar.menuRow.id, "Default")
        }
        MenuItem {
            objectName: "menuLevel-AllMessages"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.notifications.AllMessages")
            onTriggered: viewModel.setNotificationLevel(sidebar.menuRow.id, "AllMessages")
        }
        MenuItem {
            objectName: "menuLevel-MentionsOnly"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.notifications.MentionsOnly")
            onTriggered: viewModel.setNotificationLevel(sidebar.menuRow.id, "MentionsOnly")
        }
        MenuItem {
            objectName: "menuLevel-Nothing"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.notifications.Nothing")
            onTriggered: viewModel.setNotificationLevel(sidebar.menuRow.id, "Nothing")
        }
        MenuSection { visible: entityMenu.onChannel; text: I18n.t("channelSidebar.muteSubmenu.label") }
        MenuItem {
            objectName: "menuMute-m15"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.muteSubmenu.m15")
            onTriggered: viewModel.setMute(sidebar.menuRow.id, "m15")
        }
        MenuItem {
            objectName: "menuMute-h1"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.muteSubmenu.h1")
            onTriggered: viewModel.setMute(sidebar.menuRow.id, "h1")
        }
        MenuItem {
            objectName: "menuMute-h8"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.muteSubmenu.h8")
            onTriggered: viewModel.setMute(sidebar.menuRow.id, "h8")
        }
        MenuItem {
            objectName: "menuMute-d1"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.muteSubmenu.d1")
            onTriggered: viewModel.setMute(sidebar.menuRow.id, "d1")
        }
        MenuItem {
            objectName: "menuMute-forever"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.muteSubmenu.forever")
            onTriggered: viewModel.setMute(sidebar.menuRow.id, "forever")
        }
        MenuItem {
            objectName: "menuMute-clear"
            visible: entityMenu.onChannel
            height: visible ? implicitHeight : 0
            text: I18n.t("channelSidebar.muteSubmenu.clear")
            onTriggered: viewModel.setMute(sidebar.menuRow.id, "clear")
        }
        MenuSeparator { visible: viewModel.canDeleteChannels; height: visible ? implicitHeight : 0 }
        MenuItem {
            objectName: "menuDelete"
            visible: viewModel.canDeleteChannels
            height: visible ? implicitHeight : 0
            text: I18n.t("common.delete")
            onTriggered: Qt.callLater(channelDialog.openDelete, sidebar.menuRow)
        }
    }

    Menu {
        id: insertMenu
        objectName: "insertMenu"
        MenuItem {
            text: I18n.t("channelSidebar.serverMenu.createChannel")
            onTriggered: Qt.callLater(sidebar.createAtEnd, "channel")
        }
    }

    ChannelDialog { id: channelDialog; viewModel: viewModel }
    PermissionsDialog { id: permissionsDialog }

    component MenuSection: MenuItem {
        enabled: false
        height: visible ? implicitHeight : 0
        font.pixelSize: Theme.fontSizeKicker
        font.bold: true
        font.capitalization: Font.AllUppercase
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

    // One person in a voice channel: picture, name (lit while speaking), and the mute and stream marks.
    component VoicePerson: Item {
        id: person
        required property string userId
        required property string displayName
        required property var avatarUrl
        required property bool isMuted
        required property bool isSpeaking
        required property bool isScreenSharing
        readonly property bool speaking: isSpeaking && !isMuted
        objectName: "voicePerson-" + displayName
        width: parent ? parent.width : 0
        height: 28
        RowLayout {
            anchors { fill: parent; rightMargin: 8 }
            spacing: 8
            Rectangle {
                implicitWidth: 24
                implicitHeight: 24
                radius: 12
                color: "transparent"
                border.color: person.speaking ? "#3ddc84" : "transparent"
                border.width: 2
                Avatar {
                    anchors.centerIn: parent
                    size: 20
                    name: person.displayName
                    source: person.avatarUrl ? person.avatarUrl : ""
                }
            }
            Text {
                objectName: "voicePersonName"
                Layout.fillWidth: true
                text: person.displayName
                color: person.speaking ? Theme.text : Theme.muted
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSizeSmall
                font.bold: person.speaking
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "liveBadge"
                visible: person.isScreenSharing
                implicitWidth: liveText.implicitWidth + 10
                implicitHeight: 16
                radius: 4
                color: "#e5484d"
                Text {
                    id: liveText
                    anchors.centerIn: parent
                    text: I18n.t("channelSidebar.voice.liveBadge")
                    color: Theme.onAccent
                    font.family: Theme.fontBody
                    font.pixelSize: 9
                    font.bold: true
                }
            }
            MicOffMark {
                objectName: "micOffMark"
                visible: person.isMuted
                Accessible.name: I18n.t("channelSidebar.voice.micOff")
            }
        }
    }
}
