import QtQuick
import Murmela.Controls
import Murmela.I18n
// A device list: "Default" (null) first, then each device by its name, else by `fallbackKey` with the
// first eight characters of its id. Shows `selectedId`; a choice is reported by `chosen`.
ChoiceBox {
    id: box
    property var devices: []
    property var selectedId: null
    property string fallbackKey: ""
    property string label: ""
    signal chosen(var id)

    readonly property var entries: [{ id: null, text: I18n.t("common.default") }].concat(
        devices.map(d => ({ id: d.id, text: d.name !== "" ? d.name : I18n.t(box.fallbackKey, { id: d.id.substring(0, 8) }) })))
    function indexOfSelected() {
        for (let i = 1; i < entries.length; ++i) {
            if (entries[i].id === selectedId)
                return i
        }
        return 0
    }

    model: entries
    textRole: "text"
    currentIndex: indexOfSelected()
    Accessible.name: label + ": " + displayText
    onActivated: index => {
        box.chosen(entries[index].id)
        currentIndex = Qt.binding(() => indexOfSelected())
    }
}
