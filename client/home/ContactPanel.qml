import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Murmela.I18n
import Murmela.Core
import Murmela.Controls
import Murmela.Home
// The right column of the home space: a new group, the safety notes, finding people, the friend
// requests both ways and the selected person's shared servers.
Panel {
    id: panel
    objectName: "contactPanel"

    ContactPanelViewModel { id: vm; objectName: "contactPanelViewModel" }
    // Read once per change: each read builds the rows anew.
    readonly property var person: vm.selected
    readonly property var incoming: vm.incoming
    readonly property var outgoing: vm.outgoing

    component Card: Rectangle {
        default property alias body: cardColumn.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 24
        radius: Theme.radius
        color: Theme.surfaceHigh
        ColumnLayout {
            id: cardColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 6
        }
    }
    component Title: Text {
        Layout.fillWidth: true
        color: Theme.text
        font.family: Theme.fontDisplay
        font.pixelSize: Theme.fontSize + 2
        font.bold: true
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Body: Text {
        Layout.fillWidth: true
        color: Theme.muted
        font.family: Theme.fontBody
        font.pixelSize: Theme.fontSizeSmall
        wrapMode: Text.Wrap
    }

    Flickable {
        id: scroller
        objectName: "contactPanelScroller"
        anchors { fill: parent; margins: 14 }
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        function showSearch() {
            contentY = Math.max(0, Math.min(findCard.y, contentHeight - height))
        }
        onContentHeightChanged: if (searchField.activeFocus) showSearch()

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 12

            // Header
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                SectionLabel { text: I18n.t("social.conversationPanel.kicker"); color: Theme.primary }
                Text {
                    Layout.fillWidth: true
                    text: I18n.t("social.conversationPanel.title")
                    color: Theme.text
                    font.family: Theme.fontDisplay
                    font.pixelSize: Theme.fontSizeTitle
                    font.bold: true
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Body { text: I18n.t("social.conversationPanel.subtitle") }
            }

            // Quick action
            Card {
                SectionLabel { text: I18n.t("social.conversationPanel.quickActionKicker") }
                Title { text: I18n.t("social.conversationPanel.newGroupTitle") }
                ActionButton {
                    objectName: "createGroupButton"
                    Layout.fillWidth: true
                    kind: "primary"
                    text: I18n.t("social.actions.createGroup")
                    onClicked: vm.openNewGroupDialog()
                }
                Body { text: I18n.t("social.conversationPanel.newGroupBody") }
            }

            // Safety
            Card {
                SectionLabel { text: I18n.t("social.conversationPanel.safetyKicker") }
                Title { text: I18n.t("social.conversationPanel.safetyTitle") }
                Text {
                    text: I18n.t("social.conversationPanel.safetyPrivacyLabel")
                    color: Theme.mutedStrong
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    font.bold: true
                }
                Body { text: I18n.t("social.conversationPanel.safetyPrivacyBody") }
                Text {
                    text: I18n.t("social.conversationPanel.safetyModerationLabel")
                    color: Theme.mutedStrong
                    font.family: Theme.fontBody
                    font.pixelSize: Theme.fontSizeSmall
                    font.bold: true
                }
                Body { text: I18n.t("social.conversationPanel.safetyModerationBody") }
            }

            // Find people
            Card {
                id: findCard
                SectionLabel { text: I18n.t("social.conversationPanel.findUserKicker") }
                Title { text: I18n.t("social.conversationPanel.findUserTitle") }
                InputField {
                    id: searchField
                    objectName: "contactSearchField"
                    Layout.fillWidth: true
                    placeholderText: I18n.t("social.search.placeholder")
                    Accessible.name: I18n.t("social.search.aria")
                    text: FriendsStore.searchQuery
                    onTextEdited: FriendsStore.searchQuery = text
                    // The results grow below the field, under the fold: keep the section in view while typing.
                    onActiveFocusChanged: if (activeFocus) scroller.showSearch()
                }
                Body {
                    objectName: "searchStatus"
                    visible: text !== ""
                    text: vm.searchState === "short" ? I18n.t("social.search.minChars")
                        : vm.searchState === "loading" ? I18n.t("social.search.loading")
                        : vm.searchState === "empty" ? I18n.t("social.search.noResults")
                        : ""
                }
                Repeater {
                    model: vm.searchState === "results" ? vm.results : []
                    delegate: PersonRow {
                        required property var modelData
                        objectName: "searchResult-" + modelData.username
                        Layout.fillWidth: true
                        person: modelData
                        chip: modelData.chip
                        onActionRequested: (action, targetId) => vm.run(action, targetId)
                    }
                }
            }

            // Incoming requests
            Card {
                objectName: "incomingRequests"
                visible: panel.incoming.length > 0
                SectionLabel { text: I18n.t("social.conversationPanel.incomingKicker") }
                Title { text: I18n.t("social.conversationPanel.incomingCount", { count: panel.incoming.length }) }
                Repeater {
                    model: panel.incoming
                    delegate: PersonRow {
                        required property var modelData
                        objectName: "incomingRequest-" + modelData.username
                        Layout.fillWidth: true
                        person: modelData
                        onActionRequested: (action, targetId) => vm.run(action, targetId)
                    }
                }
            }

            // Outgoing requests
            Card {
                objectName: "outgoingRequests"
                visible: panel.outgoing.length > 0
                SectionLabel { text: I18n.t("social.conversationPanel.outgoingKicker") }
                Title { text: I18n.t("social.conversationPanel.outgoingCount", { count: panel.outgoing.length }) }
                Repeater {
                    model: panel.outgoing
                    delegate: PersonRow {
                        required property var modelData
                        objectName: "outgoingRequest-" + modelData.username
                        Layout.fillWidth: true
                        person: modelData
                        chip: I18n.t("social.state.pending")
                        onActionRequested: (action, targetId) => vm.run(action, targetId)
                    }
                }
            }

            // Selected person
            Card {
                objectName: "selectedPerson"
                visible: panel.person.userId !== undefined
                SectionLabel { text: I18n.t("social.conversationPanel.selectedKicker") }
                Title { text: I18n.t("social.conversationPanel.sharedServersTitle") }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Avatar {
                        name: panel.person.displayName ?? ""
                        source: panel.person.avatarUrl ?? ""
                        size: 32
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: panel.person.displayName ?? ""
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSize
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "@" + (panel.person.username ?? "")
                            textFormat: Text.PlainText
                            color: Theme.muted
                            font.family: Theme.fontBody
                            font.pixelSize: Theme.fontSizeSmall
                            elide: Text.ElideRight
                        }
                    }
                }
                Repeater {
                    model: panel.person.actions ?? []
                    delegate: ActionButton {
                        required property var modelData
                        objectName: "removeFriendButton"
                        Layout.fillWidth: true
                        kind: "danger"
                        text: modelData.label
                        enabled: !modelData.running
                        onClicked: vm.run(modelData.action, modelData.targetId)
                    }
                }
                Repeater {
                    model: panel.person.servers ?? []
                    delegate: RowLayout {
                        id: serverRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 10
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.name
                        Avatar {
                            name: serverRow.modelData.letter
                            source: serverRow.modelData.iconUrl ?? ""
                            size: 28
                            radius: Theme.radiusSmall
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                Layout.fillWidth: true
                                text: serverRow.modelData.name
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.fontBody
                                font.pixelSize: Theme.fontSize
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                text: serverRow.modelData.membersText
                                color: Theme.muted
                                font.family: Theme.fontBody
                                font.pixelSize: Theme.fontSizeSmall
                            }
                        }
                    }
                }
                Body {
                    objectName: "noSharedServer"
                    visible: (panel.person.servers ?? []).length === 0
                    text: panel.person.noSharedServerText ?? ""
                }
            }
        }
    }
}
