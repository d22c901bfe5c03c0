#include "ComposerDrafts.h"

#include "core/ClientContext.h"

namespace murmela {

ComposerDrafts* ComposerDrafts::of(ClientContext* context) {
  if (!context)
    return nullptr;
  if (auto* found = context->findChild<ComposerDrafts*>(QString(), Qt::FindDirectChildrenOnly))
    return found;
  auto* drafts = new ComposerDrafts(context);
  context->addSignOutReset(drafts, [drafts] { drafts->m_drafts.clear(); });
  return drafts;
}

void ComposerDrafts::keep(const QString& channelId, const QString& encoded) {
  if (channelId.isEmpty())
    return;
  if (encoded.trimmed().isEmpty())
    m_drafts.remove(channelId);
  else
    m_drafts.insert(channelId, encoded);
}

} // namespace murmela
