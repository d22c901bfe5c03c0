#pragma once

#include "ClientState.h"

#include <QString>

#include <optional>

class QQuickWindow;

namespace murmela::diagnostics {

// The account and places the signed-in states use; scripts/screenshot fills them in against a demo
// service through MURMELA_SCREENSHOT_USER, _PASSWORD, _SERVER, _CHANNEL, _JUMP and _COLLAPSE.
struct ScreenshotSettings {
  QString user;
  QString password;
  QString serverId;
  QString channelId;
  QString jumpMessageId;
  QString collapseCategory;

  static ScreenshotSettings fromEnvironment();
};

// The named states a screenshot can show: frame, toasts, login, register, channel, workspace, sidebar,
// controls, voice-joined, voice-room, voice-room-idle, dock, dock-presence, voice-member-menu,
// settings-audio, settings-server, settings-security, group-rename, members,
// notifications. Null for an unknown name.
std::optional<ClientState> screenshotState(const QString& name, const ScreenshotSettings& settings,
                                           QQuickWindow& window);

// The signed-in workspace with the user's servers: signs in through the form (again in a layer that a
// reload brought back signed out), then waits for the start, the hub and the first server's channel and
// members.
ClientState workspaceState(const ScreenshotSettings& settings, QQuickWindow& window);

// The voice and dock states by name (VoiceState.cpp).
ClientState voiceState(const QString& name, const ScreenshotSettings& settings, QQuickWindow& window);

// The workspace with the user settings open on a tab: "audio" (in push-to-talk mode), "server" or
// "security" (SettingsState.cpp).
ClientState settingsDialogState(const ScreenshotSettings& settings, QQuickWindow& window, const QString& tab);
// The voice-joined state with the voice member menu opened on the second user.
ClientState voiceMemberMenuState(const ScreenshotSettings& settings, QQuickWindow& window);

// The home space with the new-group dialog open and bruno ticked (HomeState.cpp).
ClientState groupPickerState(const ScreenshotSettings& settings, QQuickWindow& window);
// ada's "Weekend Plans" open in the home space with its rename dialog shown (HomeState.cpp).
ClientState groupRenameState(const ScreenshotSettings& settings, QQuickWindow& window);
// ada's "Weekend Plans" with its server invite card, beside the inbox and the contact panel; and the home
// space with nothing selected.
ClientState homeState(const ScreenshotSettings& settings, QQuickWindow& window);
ClientState homeEmptyState(const ScreenshotSettings& settings, QQuickWindow& window);

// The lounge's #general with reactions and polls seeded by scripts/lib/screenshot-reactions.sh:
// "reactions" (a tray with its picker open), "reaction-details" (the details of one reaction) and "poll"
// (an open and a closed poll) (ReactionsState.cpp).
ClientState reactionsState(const QString& name, const ScreenshotSettings& settings, QQuickWindow& window);

// The workspace with the lounge's member list by group; the same with the notification centre open
// (MembersState.cpp).
ClientState membersState(const ScreenshotSettings& settings, QQuickWindow& window);
ClientState notificationsState(const ScreenshotSettings& settings, QQuickWindow& window);

// A demo channel opened on a message the way a notification opens it (ChannelState.cpp).
ClientState channelState(const ScreenshotSettings& settings, QQuickWindow& window);

} // namespace murmela::diagnostics
