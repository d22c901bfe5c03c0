import QtQuick
import Murmela.Desktop
import Murmela.Settings
import Murmela.Shell
// The signed-in workspace: the loading screen until the start is done, then the layout.
Item {
    id: page
    objectName: "workspacePage"

    // Opens the user settings on a tab: "profile", "server", "audio", "security" or "app".
    function openUserSettings(tab) {
        userSettings.openOn(tab)
    }

    WorkspaceSession {
        id: session
        objectName: "workspaceSession"
    }

    WorkspaceLayout {
        anchors.fill: parent
        visible: !session.loading
        onSettingsRequested: tab => page.openUserSettings(tab)
    }
    LoadingSurface {
        anchors.fill: parent
        visible: session.loading
    }
    NewGroupDialog {
        anchors.fill: parent
        z: 5
    }
    UserSettingsDialog {
        id: userSettings
        objectName: "userSettingsDialog"
        onResetShortcutRequested: PushToTalkService.resetPushToTalkShortcut()
    }
}
