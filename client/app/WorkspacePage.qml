import QtQuick
import Murmela.Shell
// The signed-in workspace: the loading screen until the start is done, then the layout.
Item {
    id: page
    objectName: "workspacePage"

    WorkspaceSession {
        id: session
        objectName: "workspaceSession"
    }

    WorkspaceLayout {
        anchors.fill: parent
        visible: !session.loading
    }
    LoadingSurface {
        anchors.fill: parent
        visible: session.loading
    }
    NewGroupDialog {
        anchors.fill: parent
        z: 5
    }
}
