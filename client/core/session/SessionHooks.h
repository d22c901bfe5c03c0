#pragma once

#include <QString>

#include <functional>

namespace murmela {

// What the session needs of parts that arrive later (the realtime hub, the voice session, the server
// store). Each part fills in its entries when it is built; an empty entry is skipped. An asynchronous
// step calls `done` once it has finished, failed or not.
struct SessionHooks {
  using Done = std::function<void()>;
  using AsyncStep = std::function<void(Done done)>;

  AsyncStep stopRealtime;    // stop the hub
  AsyncStep restartRealtime; // restart the hub after a token refresh
  AsyncStep leaveVoice;      // leave the active voice room
  // The hub status ("disconnected", "connecting", "connected", "error"); without a hub, "disconnected".
  std::function<QString()> hubStatus;
  // Sets the user's status on their entry in every server's member list and directory.
  std::function<void(const QString& userId, const QString& status)> updateMemberStatus;
  // Removes the per-window voice resume record.
  std::function<void()> clearVoiceResume;

  QString currentHubStatus() const { return hubStatus ? hubStatus() : QStringLiteral("disconnected"); }
  static void run(const AsyncStep& step, Done done) {
    if (step)
      step(std::move(done));
    else
      done();
  }
};

} // namespace murmela
