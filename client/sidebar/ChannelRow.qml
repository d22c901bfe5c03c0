import QtQuick
import QtQuick.Layouts
import Murmela.Core
import Murmela.Controls
import Murmela.Sidebar
// One row of the channel tree: a category, or a text or voice channel with its badges and, for voice,
// the people in it. Pointer input goes out as signals; the sidebar runs the drag and the menus.
Item {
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
    // The sidebar's drag: the dragged row's info (null when none) and where it would drop.
    property var dragged: null
    property var dropTarget: ({})
    // The people in a voice channel: their facts, and dragging them to another voice channel.
    property string serverId: ""
    property VoicePeople people: null
    property VoiceMemberDrag voiceDrag: null
    property Item dragSpace: null

    // Coordinates are in `item`, for the sidebar to map.
    signal dragPressed(Item item, real x, real y)
    signal dragMoved(Item item, real x, real y)
    signal dragReleased()
    signal dragCanceled()
    signal menuRequested(var entity, Item item, real x, real y)
    signal activated()
    signal voiceDragOver(point point)
    signal voiceProfileRequested(string userId)
    signal voiceMenuRequested(var person, Item item, real x, real y)

    readonly property bool isCategory: kind === "category"
    readonly property bool isVoice: type === "voice"
    readonly property bool active: !isCategory && ServerStore.activeChannelId === id
    readonly property int unread: isCategory || isVoice ? 0 : (ReadStateStore.counts[id] || 0)
    readonly property int tags: isCategory ? 0 : (NotificationStore.channelTagCounts[id] || 0)
    readonly property var roster: isVoice ? VoiceRosterStore.channelModel(id) : null
    readonly property bool dropHere: {
        const t = dropTarget
        if (t.scope === undefined || !dragged)
            return false
        if (isCategory)
            return t.scope === "category" && t.categoryId === id
        return false
    }
    readonly property bool voiceTarget: voiceDrag !== null && voiceDrag.dragging && voiceDrag.targetChannelId === id
    objectName: (isCategory ? "categoryRow-" : "channelRow-") + name
    height: line.height + (isVoice ? rosterColumn.implicitHeight : 0)
    opacity: dragged && dragged.key === key ? 0.45 : 1

    Rectangle {
        id: line
        width: parent.width
        height: row.isCategory ? 30 : 34
        radius: Theme.radiusSmall
        Accessible.role: Accessible.Button
        Accessible.name: row.name
        Accessible.onPressAction: row.activated()
        color: row.dropHere || row.voiceTarget ? Theme.selection
             : row.active ? Theme.selection : mouse.containsMouse ? Theme.hover : "transparent"
        RowLayout {
            anchors { fill: parent; leftMargin: 8 + row.depth * 10; rightMargin: 8 }
            spacing: 8
            Icon {
                visible: row.isCategory
                name: row.collapsed ? "chevron-right" : "chevron-down"
                color: Theme.muted
                size: Theme.iconSizeSmall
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
                tone: "neutral"
            }
            CountBadge {
                objectName: "mentionBadge"
                count: row.tags
                tone: "alert"
            }
        }
    }
    Column {
        id: rosterColumn
        visible: row.isVoice
        anchors { top: line.bottom; left: parent.left; right: parent.right; leftMargin: 30 + row.depth * 10 }
        Repeater {
            model: row.roster
            VoicePerson {
                channelId: row.id
                serverId: row.serverId
                people: row.people
                drag: row.voiceDrag
                dragSpace: row.dragSpace
                onDragOver: point => row.voiceDragOver(point)
                onProfileRequested: userId => row.voiceProfileRequested(userId)
                onMenuRequested: (person, item, x, y) => row.voiceMenuRequested(person, item, x, y)
            }
        }
    }
    // Drops onto a row insert before it; a line shows where.
    Rectangle {
        objectName: "dropLine"
        visible: {
            const t = row.dropTarget
            if (t.scope === undefined || !row.dragged)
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
                row.dragPressed(mouse, event.x, event.y)
        }
        onPositionChanged: event => row.dragMoved(mouse, event.x, event.y)
        onReleased: event => { if (event.button === Qt.LeftButton) row.dragReleased() }
        onCanceled: row.dragCanceled()
        onClicked: event => {
            if (event.button === Qt.RightButton) {
                row.menuRequested({ kind: row.kind, id: row.id, name: row.name, type: row.type,
                                    topic: row.topic, slowmodeSeconds: row.slowmodeSeconds },
                                  mouse, event.x, event.y)
                return
            }
            row.activated()
        }
    }
}
