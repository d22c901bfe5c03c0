/*
 * Keeps the per-channel maps small: an entry that says nothing, a blank draft or an expired wait,
 * is removed rather than stored.
 */
#include "ComposerDrafts.h"

#include "core/ClientContext.h"

namespace murmela {

ComposerDrafts* ComposerDrafts::of(ClientContext* context) {
  if (!context)
    return nullptr;
  return context->partOr<ComposerDrafts>([context] {
    auto* drafts = new ComposerDrafts(context);
    // Clears the maps in place, so the object itself outlives a sign-out.
    context->addSignOutReset(drafts, [drafts] {
      drafts->m_drafts.clear();
      drafts->m_slowmodeEnds.clear();
    });
    return drafts;
  });
}

void ComposerDrafts::keep(const QString& channelId, const QString& encoded) {
  if (channelId.isEmpty())
    return;
  // Whitespace alone counts as no draft, but other text is stored untrimmed.
  if (encoded.trimmed().isEmpty())
    m_drafts.remove(channelId);
  else
    m_drafts.insert(channelId, encoded);
}

} // namespace murmela

namespace murmela {

void ComposerDrafts::setSlowmodeEnd(const QString& channelId, QDeadlineTimer end) {
  if (channelId.isEmpty())
    return;
  if (end.hasExpired())
    m_slowmodeEnds.remove(channelId);
  else
    m_slowmodeEnds.insert(channelId, end);
}

} // namespace murmela
