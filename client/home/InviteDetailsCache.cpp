/*
 * Looks up invites by code and keeps the successful answers with the client context. A fetch tries
 * the kept answers, then the requests still out, and only then asks the API; when a request ends,
 * its code leaves m_pending, and enters m_details if there is a value.
 */
#include "InviteDetailsCache.h"

#include "core/ClientContext.h"
#include "core/api/InviteApi.h"

#include <QPointer>

namespace murmela::home {

InviteDetailsCache::InviteDetailsCache(ClientContext* context) : QObject(context), m_context(context) {}

InviteDetailsCache* InviteDetailsCache::of(ClientContext* context) {
  return context->partOr<InviteDetailsCache>([context] { return new InviteDetailsCache(context); });
}

// The pointer leads into the hash, so use it before the next insert, which may move the entries.
const InvitePreview* InviteDetailsCache::find(const QString& code) const {
  const auto it = m_details.constFind(code);
  return it == m_details.constEnd() ? nullptr : &it.value();
}

ApiCall<InvitePreview> InviteDetailsCache::fetch(const QString& code) {
  if (const InvitePreview* details = find(code))
    return ApiCall<InvitePreview>::resolved(*details);
  if (const auto it = m_pending.constFind(code); it != m_pending.constEnd())
    return it.value();
  ApiCall<InvitePreview> call = m_context->inviteApi()->get(code);
  // Registered before anyone else listens, so the cache holds the answer when the cards hear of it.
  call.onEnded([self = QPointer<InviteDetailsCache>(this), code, call](bool) {
    if (!self)
      return;
    self->m_pending.remove(code);
    if (call.value())
      self->m_details.insert(code, *call.value());
  });
  // Only a request still out belongs in m_pending.
  if (!call.isFinished())
    m_pending.insert(code, call);
  return call;
}

} // namespace murmela::home
