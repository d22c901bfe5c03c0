import QtQuick
import QtQuick.Templates as T
// A hairline between groups of menu entries.
T.MenuSeparator {
    implicitWidth: 180
    implicitHeight: 9
    padding: 4
    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.ghostLine
    }
}
