#pragma once

#include "core/api/MessageRecords.h"

#include <QStringList>
#include <QVariantList>

#include <optional>

namespace murmela::reactions {

// The reaction's emoji name for labels: the custom emoji's name or the unicode emoji; "emoji" when missing.
QString reactionName(const Reaction& reaction);

// The request that names the reaction: the custom id for custom reactions, else the emoji (maybe empty).
ReactionEmoji requestFor(const Reaction& reaction);
// The id or the emoji of a request; empty when it names neither.
QString requestKey(const ReactionEmoji& request);

// The list after the user's own add or remove, for when the service answered without one. `picked` is the
// custom emoji as the picker offered it, used when the list has no reaction with that id yet.
QList<Reaction> applyOwnReaction(QList<Reaction> list, const ReactionEmoji& request, bool remove,
                                 const std::optional<CustomEmojiRef>& picked = std::nullopt);

// The row's reactions as QML hands them over.
QList<Reaction> reactionsFromVariant(const QVariantList& list);

// The picker's quick unicode emoji, in the order shown.
const QStringList& quickEmoji();

} // namespace murmela::reactions
