/*
 * Holds the last fetched list of sign-ins together with flags for the requests under way, and
 * builds the QML rows from both on each read. The first load starts from completed(). Revoking
 * does not edit the list itself: success calls load() to fetch it anew, failure leaves it as it
 * was and shows a toast.
 */
#include "SessionsViewModel.h"

#include "core/ClientContext.h"
#include "core/api/ApiError.h"
#include "core/api/AuthApi.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"
#include "i18n/Translate.h"

namespace murmela {

SessionsViewModel::SessionsViewModel(QObject* parent) : ContextBound(parent) {}

void SessionsViewModel::completed() {
  load();
}

QString SessionsViewModel::deviceText(const SessionEntry& entry) const {
  // A label that is present but empty is passed over like a missing one, and so is an empty user
  // agent.
  if (entry.deviceLabel && !entry.deviceLabel->isEmpty())
    return *entry.deviceLabel;
  if (entry.userAgent && !entry.userAgent->isEmpty())
    return *entry.userAgent;
  return context()->localization()->translate("settings.security.unknownDevice");
}

QVariantList SessionsViewModel::sessions() const {
  QVariantList rows;
  // The revoking flag is looked up in m_revoking on each read, so a change to that set shows in
  // the rows only after changed is emitted.
  for (const SessionEntry& e : m_entries)
    rows.append(QVariantMap{{"id", e.id},
                            {"device", deviceText(e)},
                            {"ipAddress", e.ipAddress.value_or(QStringLiteral("—"))},
                            {"lastSeenAt", e.lastSeenAt},
                            {"isCurrent", e.isCurrent},
                            {"revoking", m_revoking.contains(e.id)}});
  return rows;
}

void SessionsViewModel::load() {
  // A call during a running load is dropped, not queued.
  if (!context() || m_loading)
    return;
  // The entries and m_loaded stay untouched until the answer comes, so a reload keeps the old rows
  // readable meanwhile.
  m_loading = true;
  m_error.clear();
  Q_EMIT changed();
  context()->authApi()->getSessions().then(
      this,
      [this](const QList<SessionEntry>& entries) {
        m_entries = entries;
        m_loading = false;
        m_loaded = true;
        Q_EMIT changed();
      },
      [this](const ApiError& error) {
        // A failed load also discards the rows of an earlier success, and with m_loaded false
        // canRevokeOthers() turns false too.
        m_loading = false;
        m_loaded = false;
        m_entries.clear();
        m_error =
            resolveErrorMessage(context()->localization(), &error, i18nKey("settings.security.loadFailed"));
        Q_EMIT changed();
      });
}

void SessionsViewModel::revoke(const QString& id) {
  // The set allows one request per id at a time, while different sessions can be revoked side by
  // side.
  if (!context() || m_revoking.contains(id))
    return;
  m_revoking.insert(id);
  Q_EMIT changed();
  context()->authApi()->revokeSession(id).then(
      this,
      [this, id](const NoContent&) {
        m_revoking.remove(id);
        context()->toasts()->success(context()->localization()->translate("settings.security.revokeSuccess"));
        load();
      },
      [this, id](const ApiError& error) {
        m_revoking.remove(id);
        Q_EMIT changed();
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       i18nKey("settings.security.revokeFailed")));
      });
}

void SessionsViewModel::revokeOthers() {
  // With a single entry the size test 1 > 1 fails and no request is sent; the same happens before
  // a list is loaded or while an earlier call is pending.
  if (!context() || !canRevokeOthers())
    return;
  m_revokingOthers = true;
  Q_EMIT changed();
  context()->authApi()->revokeOtherSessions().then(
      this,
      [this](const NoContent&) {
        m_revokingOthers = false;
        context()->toasts()->success(
            context()->localization()->translate("settings.security.revokeOthersSuccess"));
        load();
      },
      [this](const ApiError& error) {
        m_revokingOthers = false;
        Q_EMIT changed();
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       i18nKey("settings.security.revokeFailed")));
      });
}

} // namespace murmela
