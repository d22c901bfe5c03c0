import QtQuick
import QtQuick.Layouts
import Murmela.Core
import Murmela.I18n
import Murmela.Controls
import Murmela.Sidebar
// One person in a voice channel: picture, name (lit while speaking), bot badge and, inside the room the
// user is in, the stream, microphone, headphones and local-mute marks. A press may start dragging the
// person to another channel; the drag itself runs in VoiceMemberDrag.
Item {
    id: person
    required property string userId
    required property string displayName
    required property var avatarUrl
    required property bool isMuted
    required property bool isSpeaking
    required property bool isScreenSharing
    property string channelId: ""
    property string serverId: ""
    property VoicePeople people: null
    property VoiceMemberDrag drag: null
    // The item the drag's pointer is given in (the sidebar).
    property Item dragSpace: null

    // `point` is in dragSpace while a drag runs.
    signal dragOver(point point)
    signal profileRequested(string userId)
    signal menuRequested(var person, Item item, real x, real y)

    readonly property var info: people ? (people.revision, people.person(userId)) : ({})
    readonly property bool isSelf: people !== null && userId === people.currentUserId
    readonly property bool inRoom: VoiceStore.activeScope === "channel" && VoiceStore.activeChannelId === channelId
    readonly property bool locallyMuted: (SettingsStore.localMutedUsersByServer,
                                          SettingsStore.isMemberLocallyMuted(serverId, userId))
    readonly property var marks: people ? people.marks({
        inRoom: inRoom, isSelf: isSelf, muted: isMuted || (isSelf && VoiceStore.isMuted), speaking: isSpeaking,
        serverMuted: info.serverMuted === true, deafened: VoiceStore.isDeafened, locallyMuted: locallyMuted,
        sharing: isScreenSharing }) : ({})
    readonly property bool speaking: marks.speaking === true
    readonly property bool draggable: drag ? (drag.rulesRevision, drag.canDrag(userId)) : false
    readonly property bool moving: drag !== null && drag.movingUserId === userId
    readonly property string label: info.label ? info.label : displayName
    // Set by a release that ended a drag; the click that follows it is swallowed.
    property bool dragEnded: false

    function describe() {
        return { userId: userId, username: info.username || "", displayName: info.displayName || displayName,
                 label: label, avatarUrl: avatarUrl ? avatarUrl : (info.avatarUrl || ""), isSelf: isSelf,
                 isBot: info.isBot === true, loaded: info.loaded === true }
    }
    // A person who leaves the list takes their pointer grab along: the drag cannot end otherwise.
    Component.onDestruction: {
        if (drag && drag.userId === userId && drag.phase !== "idle")
            drag.cancel()
    }
    function open() {
        if (info.loaded === true)
            profileRequested(userId)
    }

    objectName: "voicePerson-" + displayName
    width: parent ? parent.width : 0
    height: 28
    opacity: moving ? 0.55 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: label
    Accessible.description: draggable ? I18n.t("channelSidebar.voice.dragToMove") : ""
    Accessible.onPressAction: open()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            open()
            event.accepted = true
        }
    }

    component Mark: Item {
        id: mark
        property string iconName: ""
        property string tip: ""
        property color tint: Theme.muted
        implicitWidth: 14
        implicitHeight: 14
        Accessible.role: Accessible.Graphic
        Accessible.name: tip
        Icon { anchors.centerIn: parent; name: mark.iconName; color: mark.tint; size: 14 }
        HoverHandler { id: markHover }
        HintToolTip { visible: markHover.hovered; text: mark.tip }
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: mouse.containsMouse || person.activeFocus ? Theme.hover : "transparent"
    }
    RowLayout {
        anchors { fill: parent; leftMargin: 2; rightMargin: 8 }
        spacing: 8
        Rectangle {
            implicitWidth: 24
            implicitHeight: 24
            radius: 12
            color: "transparent"
            border.color: person.speaking ? Theme.speaking : "transparent"
            border.width: 2
            Avatar {
                anchors.centerIn: parent
                size: 20
                name: person.label
                source: person.avatarUrl ? person.avatarUrl : (person.info.avatarUrl || "")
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
        Text {
            objectName: "movePending"
            visible: person.moving
            text: "…"
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSizeSmall
        }
        Rectangle {
            objectName: "botBadge"
            visible: person.info.isBot === true
            implicitWidth: botText.implicitWidth + 8
            implicitHeight: 14
            radius: 3
            color: Theme.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: botText.text
            Text {
                id: botText
                anchors.centerIn: parent
                text: I18n.t("common.botBadge")
                color: Theme.textOnPrimary
                font.family: Theme.fontBody
                font.pixelSize: 9
                font.bold: true
            }
        }
        Rectangle {
            objectName: "liveBadge"
            visible: person.marks.live === true
            implicitWidth: liveText.implicitWidth + 10
            implicitHeight: 16
            radius: 4
            color: Theme.alert
            Accessible.role: Accessible.StaticText
            Accessible.name: liveText.text
            Text {
                id: liveText
                anchors.centerIn: parent
                text: I18n.t("channelSidebar.voice.liveBadge")
                color: Theme.textOnAlert
                font.family: Theme.fontBody
                font.pixelSize: 9
                font.bold: true
            }
        }
        Mark {
            objectName: "serverMutedMark"
            visible: person.marks.serverMuted === true
            iconName: "mic-off"
            tint: Theme.danger
            tip: I18n.t("channelSidebar.voice.serverMuted")
        }
        Mark {
            objectName: "micOffMark"
            visible: person.marks.micOff === true
            iconName: "mic-off"
            tip: I18n.t("channelSidebar.voice.micOff")
        }
        Mark {
            objectName: "deafenedMark"
            visible: person.marks.deafened === true
            iconName: "headphone-off"
            tip: I18n.t("channelSidebar.voice.selfDeafened")
        }
        Mark {
            objectName: "localMutedMark"
            visible: person.marks.locallyMuted === true
            iconName: "volume-x"
            tip: I18n.t("channelSidebar.voice.localMutedTitle")
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: person.draggable ? Qt.OpenHandCursor : Qt.PointingHandCursor
        function spot(x, y) { return mouse.mapToItem(person.dragSpace, x, y) }
        onPressed: event => {
            person.dragEnded = false
            if (event.button === Qt.LeftButton && person.drag && person.dragSpace)
                person.drag.press(person.userId, person.channelId, spot(event.x, event.y))
        }
        onPositionChanged: event => {
            if (!person.drag || person.drag.phase === "idle" || person.drag.userId !== person.userId)
                return
            const p = spot(event.x, event.y)
            person.drag.move(p, (event.buttons & Qt.LeftButton) !== 0)
            if (person.drag.dragging)
                person.dragOver(p)
        }
        onReleased: event => {
            if (event.button === Qt.LeftButton && person.drag && person.drag.userId === person.userId)
                person.dragEnded = person.drag.release()
        }
        onCanceled: if (person.drag && person.drag.userId === person.userId) person.drag.cancel()
        onClicked: event => {
            if (event.button === Qt.RightButton) {
                person.menuRequested(person.describe(), mouse, event.x, event.y)
                return
            }
            if (person.dragEnded) {
                person.dragEnded = false
                return
            }
            person.open()
        }
    }
    HintToolTip {
        visible: mouse.containsMouse && !mouse.pressed && person.draggable
        text: I18n.t("channelSidebar.voice.dragToMove")
    }
}
