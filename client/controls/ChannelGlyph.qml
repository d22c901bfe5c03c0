import QtQuick
// The mark before a channel or server row: a hash for text, a speaker for voice.
Icon {
    property string channelType: "text"
    name: channelType === "voice" ? "volume-2" : "hash"
    color: Theme.muted
    size: 16
}
