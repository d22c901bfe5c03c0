import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
import Murmela.Shell
// Ctrl+K: search servers, channels and conversations and jump to one.
Rectangle {
    id: overlay
    objectName: "quickSwitcher"
    readonly property QuickSwitcherModel model: Shell.quickSwitcher
    visible: model.open
    color: Theme.scrim

    onVisibleChanged: {
        // The search field takes the focus on the next frame, once the overlay is on screen.
        if (visible)
            Qt.callLater(() => search.forceActiveFocus())
    }

    // A click beside the card closes the switcher.
    MouseArea {
        anchors.fill: parent
        onClicked: overlay.model.close()
    }

    Rectangle {
        id: card
        objectName: "quickSwitcherCard"
        width: Math.min(560, overlay.width - 48)
        height: column.implicitHeight + 24
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(24, overlay.height * 0.14)
        radius: Theme.radiusLarge
        color: Theme.surfacePanel
        border.color: Theme.ghostLine

        MouseArea { anchors.fill: parent } // clicks inside stay inside

        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 8

            InputField {
                id: search
                objectName: "quickSwitcherSearch"
                Layout.fillWidth: true
                placeholderText: I18n.t("quickSwitcher.placeholder")
                text: overlay.model.query
                onTextEdited: overlay.model.query = text
                font.pixelSize: Theme.fontSize + 1
                leftPadding: 14
                background.implicitHeight: 44
                Keys.onPressed: (event) => {
                    if (overlay.model.handleKey(event.key))
                        event.accepted = true
                }
            }

            ListView {
                id: list
                objectName: "quickSwitcherList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 360)
                clip: true
                model: overlay.model
                currentIndex: overlay.model.selectedIndex
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                visible: count > 0

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string kind
                    required property string entryId
                    required property string name
                    required property string iconUrl
                    required property string serverName
                    required property string channelType
                    required property string detail
                    readonly property bool selected: ListView.isCurrentItem
                    objectName: "quickSwitcherRow-" + index
                    width: ListView.view.width
                    height: 44
                    radius: Theme.radiusSmall
                    color: selected ? Theme.selection : "transparent"

                    RowLayout {
                        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                        spacing: 10

                        Item {
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            ChannelGlyph {
                                anchors.centerIn: parent
                                visible: row.kind === "channel"
                                channelType: row.channelType
                                color: row.selected ? Theme.primary : Theme.muted
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: row.kind !== "channel"
                                radius: row.kind === "server" ? Theme.radiusSmall : width / 2
                                color: Theme.surfaceHighest
                                clip: true
                                Image {
                                    anchors.fill: parent
                                    visible: row.iconUrl !== "" && status === Image.Ready
                                    source: row.iconUrl
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                }
                                Text {
                                    anchors.centerIn: parent
                                    visible: row.iconUrl === ""
                                    text: row.kind === "server" ? row.name.charAt(0).toUpperCase() : "@"
                                    color: Theme.mutedStrong
                                    font.family: Theme.fontDisplay
                                    font.pixelSize: Theme.fontSizeSmall
                                    font.bold: true
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                Layout.fillWidth: true
                                text: row.name
                                color: Theme.text
                                font.family: Theme.fontBody
                                font.pixelSize: Theme.fontSize
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: row.kind === "channel" ? row.serverName : row.kind === "conversation" ? row.detail : ""
                                color: Theme.muted
                                font.family: Theme.fontBody
                                font.pixelSize: Theme.fontSizeSmall
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            text: row.kind === "server" ? I18n.t("quickSwitcher.kind.server")
                                : row.kind === "channel" ? I18n.t("quickSwitcher.kind.channel")
                                : I18n.t("quickSwitcher.kind.conversation")
                            color: Theme.muted
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeKicker
                            font.capitalization: Font.AllUppercase
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: overlay.model.hover(row.index)
                        onClicked: overlay.model.activate(row.index)
                    }
                }
            }

            Text {
                objectName: "quickSwitcherEmpty"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                visible: list.count === 0
                text: I18n.t("quickSwitcher.empty")
                color: Theme.muted
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontBody
                font.pixelSize: Theme.fontSize
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.ghostLineSoft
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Repeater {
                    model: [
                        { keys: "↑ ↓", label: I18n.t("quickSwitcher.navigate") },
                        { keys: "Enter", label: I18n.t("quickSwitcher.open") },
                        { keys: "Esc", label: I18n.t("quickSwitcher.close") }
                    ]
                    delegate: Row {
                        required property var modelData
                        spacing: 6
                        Rectangle {
                            width: keyText.implicitWidth + 10
                            height: keyText.implicitHeight + 4
                            radius: 4
                            color: Theme.surfaceHigh
                            border.color: Theme.ghostLine
                            Text {
                                id: keyText
                                anchors.centerIn: parent
                                text: modelData.keys
                                color: Theme.mutedStrong
                                font.family: Theme.fontBody
                                font.pixelSize: Theme.fontSizeKicker
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            color: Theme.muted
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeKicker
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
