import QtQuick
import Murmela.Core
// A bare channel list for the store test: counts rows and created delegates, reads nested roles.
ListView {
    id: list
    required property string channelId
    signal delegateCreated

    readonly property int rows: count
    property string firstQuote: ""
    property string lastContent: ""
    // The other stores of this part reach QML the same way.
    readonly property int serverCount: ServerStore.servers.count
    readonly property int unread: ReadStateStore.counts[channelId] ?? 0

    model: MessageStore.channel(channelId).messages
    delegate: Text {
        required property int index
        required property string content
        required property var replyTo
        text: content
        height: 20
        Component.onCompleted: {
            if (replyTo)
                list.firstQuote = replyTo.authorDisplayName
            list.lastContent = content
            list.delegateCreated()
        }
    }
}
