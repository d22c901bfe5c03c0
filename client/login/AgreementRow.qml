import QtQuick
import QtQuick.Layouts
import Murmela.I18n
import Murmela.Controls
// One required agreement: its check box, title, summary and version, and a button to read it.
Rectangle {
    id: agreement
    // slug, title, summary, updatedAt, accepted.
    required property var document
    signal acceptToggled(bool accepted)
    signal openRequested()
    height: docRow.implicitHeight + 20
    radius: Theme.radius
    color: Theme.background
    border.color: Theme.border
    RowLayout {
        id: docRow
        anchors { fill: parent; margins: 10 }
        spacing: 8
        CheckOption {
            objectName: "legalCheck_" + agreement.document.slug
            Layout.alignment: Qt.AlignTop
            Accessible.name: agreement.document.title
            checked: agreement.document.accepted
            onToggled: agreement.acceptToggled(checked)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: agreement.document.title
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: Theme.fontSize
                font.family: Theme.fontFamily
                font.bold: true
            }
            Text {
                Layout.fillWidth: true
                text: agreement.document.summary
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                font.family: Theme.fontFamily
            }
            Text {
                text: I18n.t("login.legal.version", { value: agreement.document.updatedAt })
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                font.family: Theme.fontFamily
            }
        }
        ActionButton {
            objectName: "legalOpen_" + agreement.document.slug
            Layout.alignment: Qt.AlignTop
            text: I18n.t("login.legal.open")
            onClicked: agreement.openRequested()
        }
    }
}
