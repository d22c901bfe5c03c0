#pragma once

#include <QString>

#include <optional>

namespace murmela {

class SessionStorage;

// The voice room to rejoin after a reload of the client layer.
struct VoiceResumeRecord {
  QString scope; // "channel" or "conversation"
  QString roomId;
  std::optional<QString> serverId;
  bool operator==(const VoiceResumeRecord&) const = default;
};

// Kept in the window's session storage; a value of another shape reads as none.
std::optional<VoiceResumeRecord> readVoiceResume(const SessionStorage* storage);
void writeVoiceResume(SessionStorage* storage, const VoiceResumeRecord& record);
void clearVoiceResume(SessionStorage* storage);

} // namespace murmela
