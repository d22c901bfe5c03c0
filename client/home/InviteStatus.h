#pragma once

#include "core/api/ServerRecords.h"

#include <QDateTime>
#include <QString>

namespace murmela::home {

// How an invite stands: expired (expiry at or before now), exhausted (a use limit reached), else
// temporary (it has an expiry) or permanent.
enum class InviteState { Expired, Exhausted, Temporary, Permanent };

InviteState inviteState(const InvitePreview& invite, const QDateTime& now);
// The status line's dictionary key.
QString inviteStatusKey(InviteState state);
inline bool inviteUsable(InviteState state) {
  return state == InviteState::Temporary || state == InviteState::Permanent;
}

// The first letters of the first two words, upper-cased ("Murmela Lounge" → "ML").
QString serverInitials(const QString& name);

} // namespace murmela::home
