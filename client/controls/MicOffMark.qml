import QtQuick
// A struck-through microphone: the person is muted.
Icon {
    name: "mic-off"
    color: Theme.danger
    size: 14
}
