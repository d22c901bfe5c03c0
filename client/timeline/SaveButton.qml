import QtQuick
import Murmela.I18n
import Murmela.Controls
// Saves one attachment; busy while that attachment is being saved.
ActionButton {
    id: button
    objectName: "saveAttachment"
    required property var timeline
    required property string messageId
    required property var attachment
    readonly property bool saving: timeline !== null && timeline.savingAttachmentIds.indexOf(attachment.id) >= 0
    iconName: "download"
    enabled: !saving
    text: saving ? I18n.t("chat.savingFile") : (timeline && timeline.desktopHost ? I18n.t("common.save") : I18n.t("common.download"))
    onClicked: timeline.saveAttachment(messageId, attachment.id, attachment.fileName)
}
