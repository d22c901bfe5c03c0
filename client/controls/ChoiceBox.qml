import QtQuick
import QtQuick.Templates as T
// A drop-down choice; the arrow keys change it while closed, Space opens the list.
T.ComboBox {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding, implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12 + Theme.iconSizeSmall + spacing
    spacing: 6
    hoverEnabled: true
    font.family: Theme.fontBody
    font.pixelSize: Theme.fontSize
    Accessible.role: Accessible.ComboBox
    Accessible.name: displayText

    delegate: T.ItemDelegate {
        id: option
        required property int index
        required property var model
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 32
        padding: 8
        horizontalPadding: 10
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        font: control.font
        text: control.textRole ? (Array.isArray(control.model) ? model.modelData[control.textRole] : model[control.textRole])
                               : model.modelData
        contentItem: Text {
            text: option.text
            font: option.font
            color: control.currentIndex === option.index ? Theme.primary : Theme.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: Theme.radiusSmall
            color: option.highlighted || option.hovered ? Theme.hover : "transparent"
        }
    }
    indicator: Icon {
        x: control.width - width - 12
        y: (control.height - height) / 2
        name: "chevron-down"
        size: Theme.iconSizeSmall
        color: control.enabled ? Theme.muted : Theme.textDisabled
    }
    contentItem: Text {
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.text : Theme.textDisabled
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 38
        radius: Theme.radiusSmall
        color: !control.enabled ? Theme.surfaceHigh : control.hovered ? Theme.surfaceHigh : Theme.surfaceLow
        border.color: control.popup.visible ? Theme.focus : Theme.ghostLine
        FocusRing { control: control }
    }
    popup: T.Popup {
        y: control.height + 4
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
        }
        background: Rectangle {
            color: Theme.surfaceHighest
            radius: Theme.radiusSmall
            border.color: Theme.ghostLine
        }
    }
}
