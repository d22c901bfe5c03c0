#pragma once

#include <QString>

#include <optional>

namespace murmela {

// A user's new public profile as a profile event carries it. The display name and the avatar (null
// when removed) always come; the username only when the event has one, and then only it may replace a
// stored username. Stores holding message authors apply it to their author fields.
struct ProfilePatch {
  QString displayName;
  std::optional<QString> avatarUrl;
  std::optional<QString> username;
};

} // namespace murmela
