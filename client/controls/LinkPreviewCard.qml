import QtQuick
import QtQuick.Controls.Basic
// A link's preview: site, title, description and address; a click asks the link guard to open it.
AbstractButton {
    id: card
    objectName: "linkPreviewCard"
    property var timeline
    property var preview: null
    property string fallbackUrl: ""
    property bool loading: false
    property bool dismissible: false
    signal dismissed()

    readonly property string url: (preview && preview.url) ? preview.url : fallbackUrl
    readonly property string site: {
        const name = preview && preview.siteName ? preview.siteName.trim() : ""
        if (name !== "")
            return name
        const host = url !== "" && timeline ? timeline.displayHost(url) : ""
        return host !== "" ? host : "Harici bağlantı"
    }
    readonly property string title: loading ? "Bağlantı önizlemesi hazırlanıyor"
                                            : ((preview && preview.title ? preview.title.trim() : "") || site)
    readonly property string description: loading ? "Sayfa bilgileri yükleniyor..."
                                                  : (preview && preview.description ? preview.description.trim() : "")
    readonly property string imageUrl: preview && preview.imageUrl ? preview.imageUrl : ""

    visible: url !== "" || loading
    implicitHeight: visible ? Math.max(column.implicitHeight, 64) + 20 : 0
    onClicked: if (url !== "" && timeline) timeline.openLink(url, title)

    background: Rectangle {
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border
        Rectangle { width: 3; height: parent.height; radius: 2; color: Theme.primaryStrong }
        FocusRing { control: card; controlRadius: Theme.radius }
    }
    contentItem: Item {
        Column {
            id: column
            x: 10
            y: 10
            width: parent.width - 20 - (thumb.visible || placeholder.visible ? 74 : 0) - (card.dismissible ? 28 : 0)
            spacing: 2
            Text { width: parent.width; elide: Text.ElideRight; text: card.site; color: Theme.textMuted; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
            Text { width: parent.width; elide: Text.ElideRight; text: card.title; color: Theme.link; font.bold: true; textFormat: Text.PlainText }
            Text { width: parent.width; visible: text !== ""; wrapMode: Text.Wrap; maximumLineCount: 3; elide: Text.ElideRight; text: card.description; color: Theme.text; font.pixelSize: Theme.fontSizeSmall; textFormat: Text.PlainText }
            Text { width: parent.width; elide: Text.ElideMiddle; text: card.url; color: Theme.textMuted; font.pixelSize: 11; textFormat: Text.PlainText }
        }
        Image {
            id: thumb
            visible: card.imageUrl !== "" && status !== Image.Error
            anchors { right: parent.right; rightMargin: card.dismissible ? 38 : 10; verticalCenter: parent.verticalCenter }
            width: 64
            height: 64
            asynchronous: true
            sourceSize: Qt.size(128, 128)
            fillMode: Image.PreserveAspectCrop
            source: card.imageUrl
        }
        // Without a picture the card shows where the link leads; an emoji here would need a colour font.
        Rectangle {
            id: placeholder
            visible: !thumb.visible
            anchors { right: parent.right; rightMargin: card.dismissible ? 38 : 10; verticalCenter: parent.verticalCenter }
            width: 48
            height: 48
            radius: Theme.radiusSmall
            color: Theme.surfaceRaised
            Icon {
                anchors.centerIn: parent
                name: "external-link"
                color: Theme.textMuted
                size: 22
            }
        }
        IconButton {
            visible: card.dismissible
            anchors { right: parent.right; top: parent.top; margins: 4 }
            iconName: "x"
            iconSize: Theme.iconSizeSmall
            toolTip: "Bağlantı önizlemesini gizle"
            onClicked: card.dismissed()
        }
    }
}
