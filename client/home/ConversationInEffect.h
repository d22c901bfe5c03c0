#pragma once

#include "Contacts.h"
#include "core/api/SocialRecords.h"

#include <QString>

#include <optional>

namespace murmela {

class ClientContext;
class Localization;

namespace home {

// What the centre of the home space is about: the selected conversation, else the drafted contact and
// the direct conversation it may already have. The view and its composer read the same one.
struct ConversationInEffect {
  QString id; // empty when no conversation exists yet (a draft) or nothing is selected
  std::optional<ConversationSummary> summary;
  std::optional<Contact> draft;
  QString currentUserId;

  bool hasSelection() const { return !id.isEmpty() || draft.has_value(); }
  bool group() const;
  // A direct conversation's other member (else its first); none for groups and drafts.
  std::optional<ConversationMember> peer() const;
  bool ownedByUser() const;
};

ConversationInEffect conversationInEffect(const ClientContext& context);

// The view's title: the summary's rule with the view's fallbacks, the drafted contact standing in for a
// missing peer; without a summary the contact's name, else "new conversation".
QString viewTitle(const ConversationInEffect& conversation, const Localization& l10n);
// The composer's placeholder by kind: group, direct with a peer, draft, else the default.
QString composerPlaceholder(const ConversationInEffect& conversation, const Localization& l10n);

} // namespace home
} // namespace murmela
