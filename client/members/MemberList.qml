import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Members
// The member list of the active server: group titles and member cards, rendered in slices that grow as
// the list nears its end; a button at the end shows more or loads more.
Panel {
    id: panel
    objectName: "memberPanel"
    property string serverId: ""
    readonly property alias viewModel: vm
    // For the popout and the actions menu; the card's rectangle is in window coordinates.
    signal memberActivated(string userId, rect anchorRect)
    signal memberContextRequested(string userId, point position)

    MemberListViewModel {
        id: vm
        objectName: "memberListViewModel"
        serverId: panel.serverId
    }

    // Near the end, or with nothing to scroll: one more slice, or the next page.
    function checkEnd() {
        if (vm.footer === "" || vm.footer === "loading")
            return
        const visible = list.height
        const scrolled = list.contentY - list.originY
        if (list.contentHeight <= visible + 48 || scrolled + visible >= list.contentHeight - 240)
            vm.showMore()
    }

    ListView {
        id: list
        objectName: "memberList"
        anchors { fill: parent; margins: 10 }
        visible: !vm.empty
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: vm.rows
        onContentYChanged: Qt.callLater(panel.checkEnd)
        onContentHeightChanged: Qt.callLater(panel.checkEnd)
        onHeightChanged: Qt.callLater(panel.checkEnd)
        Component.onCompleted: Qt.callLater(panel.checkEnd)

        delegate: Loader {
            id: row
            required property int index
            required property bool header
            required property string title
            required property string userId
            required property string label
            required property string avatarUrl
            required property string status
            required property string statusLabel
            required property string statusLine
            required property string nameColor
            required property bool isBot
            width: ListView.view.width
            sourceComponent: header ? groupTitle : memberCard

            Component {
                id: groupTitle
                SectionLabel {
                    objectName: "memberGroup-" + row.index
                    topPadding: row.index === 0 ? 4 : 14
                    bottomPadding: 4
                    leftPadding: 6
                    text: row.title
                    textFormat: Text.PlainText
                }
            }
            Component {
                id: memberCard
                MemberCard {
                    userId: row.userId
                    label: row.label
                    avatarUrl: row.avatarUrl
                    status: row.status
                    statusLabel: row.statusLabel
                    statusLine: row.statusLine
                    nameColor: row.nameColor
                    isBot: row.isBot
                    onActivated: {
                        const at = mapToItem(null, 0, 0)
                        panel.memberActivated(row.userId, Qt.rect(at.x, at.y, width, height))
                    }
                    onContextRequested: (x, y) => panel.memberContextRequested(row.userId, mapToItem(null, x, y))
                }
            }
        }

        footer: Item {
            width: ListView.view.width
            height: vm.footer !== "" ? moreButton.implicitHeight + 16 : 0
            ActionButton {
                id: moreButton
                objectName: "memberListMore"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                visible: vm.footer !== ""
                kind: "ghost"
                enabled: vm.footer !== "loading"
                text: vm.footerText
                onClicked: vm.showMore()
            }
        }
    }

    ColumnLayout {
        objectName: "memberListPlaceholder"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
        visible: vm.empty
        spacing: 8
        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            color: Theme.secondaryStrong
            Text {
                anchors.centerIn: parent
                text: "NS"
                color: Theme.primary
                font.family: Theme.fontDisplay
                font.pixelSize: 16
                font.bold: true
            }
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("members.placeholder.title")
            color: Theme.text
            font.family: Theme.fontDisplay
            font.pixelSize: Theme.fontSizeTitle
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("members.placeholder.body")
            color: Theme.muted
            font.family: Theme.fontBody
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
        }
    }
}
