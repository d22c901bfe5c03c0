import QtQuick
// The visible keyboard focus of a control: a ring just outside its shape, shown while focus came from
// the keyboard (a click does not draw it).
Rectangle {
    property Item control: parent
    property real controlRadius: Theme.radiusSmall
    property bool shown: control ? control.visualFocus === true : false
    anchors.fill: parent
    anchors.margins: -(Theme.focusRingWidth + 1)
    radius: controlRadius + Theme.focusRingWidth + 1
    color: "transparent"
    border.color: Theme.focus
    border.width: Theme.focusRingWidth
    visible: shown
}
