import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
// A context or drop-down menu of PopupMenuItem entries; the arrow keys move, Enter picks, Escape closes.
T.Menu {
    id: menu
    // A taller menu scrolls; by default it may take the window's height.
    property real maxHeight: Infinity
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.min(maxHeight, Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding))
    margins: 0
    padding: 6
    overlap: 1
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSize
    delegate: PopupMenuItem {}
    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: contentHeight + menu.topPadding + menu.bottomPadding
                     > Math.min(menu.maxHeight, Window.window ? Window.window.height : Infinity)
        clip: true
        currentIndex: menu.currentIndex
    }
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 36
        color: Theme.surfaceHighest
        radius: Theme.radius
        border.color: Theme.ghostLine
    }
}
