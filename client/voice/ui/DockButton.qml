import QtQuick
import Murmela.Controls
// An icon button of the dock; `active` marks a state that is on (muted, deafened).
IconButton {
    property bool active: false
    iconSize: Theme.iconSizeSmall + 2
    iconColor: active ? Theme.danger : Theme.mutedStrong
    activeColor: active ? Theme.danger : Theme.text
    HintToolTip { text: parent.toolTip; visible: parent.hovered }
}
