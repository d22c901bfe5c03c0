import QtQuick
import Murmela.Desktop
import Murmela.Settings
import Murmela.Shell
import Murmela.Core
import Murmela.I18n
import Murmela.Home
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
    GroupPickerDialog {
        id: newGroupDialog
        objectName: "newGroupDialog"
        title: I18n.t("app.page.groupModal.title")
        description: I18n.t("app.page.groupModal.description")
        confirmLabel: I18n.t("app.page.groupModal.confirm")
        saving: SocialActions.creatingGroup
        offeredUserIds: {
            const friends = FriendsStore.friends
            const ids = []
            for (let i = 0; i < friends.count; ++i)
                ids.push(friends.get(i).userId)
            return ids
        }
        onSubmitted: (userIds, name) => SocialActions.submitNewGroup(userIds, name)
        onCancelled: SocialActions.closeNewGroupDialog()
    }
    Connections {
        target: SocialActions
        function onNewGroupDialogOpenChanged() {
            if (SocialActions.newGroupDialogOpen)
                newGroupDialog.open()
            else
                newGroupDialog.close()
        }
    }
    UserSettingsDialog {
        id: userSettings
        objectName: "userSettingsDialog"
        onResetShortcutRequested: PushToTalkService.resetPushToTalkShortcut()
    }
}
