/*
 * Works out what the centre of the home space is about and words the title and placeholder for it.
 * conversationInEffect() gathers the signed-in user, the workspace selection and the matching
 * summary into one value; the other functions work from that value and the localization alone. It
 * is a snapshot, so after a change of selection or summary it has to be built anew.
 */
#include "ConversationInEffect.h"

#include "HomeText.h"
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/state/ConversationStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"

namespace murmela::home {

bool ConversationInEffect::group() const {
  return summary && isGroup(*summary);
}

std::optional<ConversationMember> ConversationInEffect::peer() const {
  if (!summary || group())
    return std::nullopt;
  const ConversationMember* member = peerOf(*summary, currentUserId);
  return member ? std::optional<ConversationMember>(*member) : std::nullopt;
}

bool ConversationInEffect::ownedByUser() const {
  if (!summary)
    return false;
  for (const ConversationMember& member : summary->members)
    if (member.userId == currentUserId)
      return member.isOwner;
  return false;
}

ConversationInEffect conversationInEffect(const ClientContext& context) {
  ConversationInEffect out;
  out.currentUserId = context.authStore()->currentUserId().value_or(QString());
  const WorkspaceStore* workspace = context.workspace();
  if (const auto& contact = workspace->selectedDirectContact()) {
    // Stands in for a contact findContact() doesn't know: its names are blank, so viewTitle()
    // without a summary falls through to the "new conversation" text.
    Contact person;
    person.userId = contact->userId;
    person.status = QStringLiteral("offline");
    out.draft = findContact(context, contact->userId).value_or(person);
    // The workspace's id replaces the one findContact() came up with, so the selection decides
    // which conversation the draft points to.
    out.draft->directConversationId = contact->directConversationId;
  }
  // A selected conversation wins over the draft's: with c1 selected and a draft pointing to c2,
  // the id is c1.
  if (workspace->selectedConversationId())
    out.id = *workspace->selectedConversationId();
  else if (out.draft && out.draft->directConversationId)
    out.id = *out.draft->directConversationId;
  // The id stays set even when the store has no summary for it, so a non-empty id doesn't imply a
  // summary.
  if (!out.id.isEmpty())
    if (const ConversationSummary* summary = context.conversations()->summary(out.id))
      out.summary = *summary;
  return out;
}

static QString nameOf(const QString& displayName, const QString& username) {
  return displayName.trimmed().isEmpty() ? username : displayName;
}

QString viewTitle(const ConversationInEffect& c, const Localization& l10n) {
  if (!c.summary) {
    const QString name = c.draft ? nameOf(c.draft->displayName, c.draft->username) : QString();
    return name.isEmpty() ? l10n.translate(QStringLiteral("social.conversationCenter.newConversation"))
                          : name;
  }
  if (!c.group() && c.summary->name.value_or(QString()).trimmed().isEmpty() && !c.peer() && c.draft) {
    const QString name = nameOf(c.draft->displayName, c.draft->username);
    if (!name.isEmpty())
      return name;
  }
  return conversationTitle(*c.summary, c.currentUserId, viewFallbacks(), l10n);
}

QString composerPlaceholder(const ConversationInEffect& c, const Localization& l10n) {
  if (c.group())
    return l10n.translate(QStringLiteral("social.conversationCenter.composer.group"),
                          {{QStringLiteral("title"), viewTitle(c, l10n)}});
  // peer() is empty without a summary, so a draft whose conversation isn't in the store gets the
  // "new" text, while a summary without a peer goes on to the default.
  if (const auto peer = c.peer())
    return l10n.translate(QStringLiteral("social.conversationCenter.composer.direct"),
                          {{QStringLiteral("username"), peer->username}});
  if (!c.summary && c.draft)
    return l10n.translate(QStringLiteral("social.conversationCenter.composer.new"),
                          {{QStringLiteral("username"), c.draft->username}});
  return l10n.translate(QStringLiteral("social.conversationCenter.composer.default"));
}

} // namespace murmela::home
