/*
 * Takes a link from request to browser in two stages. requestExternalLink puts a web link into the
 * store, where it waits; openPendingLink then opens it through the host or the system. Success
 * clears the link, while failure shows a toast and keeps it, so the user can try again. The
 * opening flag covers the second stage and holds off both another open and a dismissal.
 */
#include "ExternalLinkGuard.h"

#include "DesktopModules.h"
#include "ExternalLinkStore.h"
#include "ExternalLinks.h"
#include "core/ClientContext.h"
#include "core/QmlSingleton.h"
#include "core/host/HostBridge.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QUrl>

namespace murmela {

ExternalLinkGuard::ExternalLinkGuard(Deps deps, QObject* parent) : QObject(parent), m_deps(deps) {}

// Hands QML the guard that belongs to the context, so QML and C++ share one pending link and one
// opening flag.
ExternalLinkGuard* ExternalLinkGuard::create(QQmlEngine* qml, QJSEngine*) {
  ClientContext* context = ClientContext::of(qml);
  installDesktopModules(*context);
  return exposeToQml(context->externalLinkGuard());
}

void ExternalLinkGuard::requestExternalLink(const QString& url, const QString& title) {
  if (!isWebUrl(url))
    return;
  // A title of spaces only becomes a null string, which the store shows to QML as null.
  const QString trimmed = title.trimmed();
  m_deps.store->requestLinkOpen({trimmed.isEmpty() ? QString() : trimmed, url, linkHost(url)});
}

ApiCall<NoContent> ExternalLinkGuard::openExternalLink(const QString& url) {
  if (!isWebUrl(url))
    return ApiCall<NoContent>::failed(ApiError::withMessage(0, kOnlyWebLinksText));
  if (m_deps.host)
    return openThroughHost(url);
  if (!QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::TolerantMode))) {
    qInfo() << "[links] the system did not open the link";
    return ApiCall<NoContent>::failed(ApiError::withMessage(0, kBrowserRefusedText));
  }
  return ApiCall<NoContent>::resolved({});
}

ApiCall<NoContent> ExternalLinkGuard::openThroughHost(const QString& url) {
  ApiCall<NoContent> out;
  auto* watcher = new QFutureWatcher<HostResult>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [watcher, out] {
    watcher->deleteLater();
    const QFuture<HostResult> future = watcher->future();
    // Only the ok flag counts here; a value in the answer is ignored.
    if (future.resultCount() > 0 && future.result().ok) {
      out.resolve({});
      return;
    }
    const QString reason = future.resultCount() > 0 ? future.result().error : QStringLiteral("no answer");
    qInfo().noquote() << "[links] the host did not open the link:" << reason;
    out.reject(ApiError::withMessage(0, reason));
  });
  watcher->setFuture(
      m_deps.host->invoke(QStringLiteral("open_external_url"), {{QStringLiteral("url"), url}}));
  return out;
}

void ExternalLinkGuard::openPendingLink() {
  const auto& pending = m_deps.store->pendingLink();
  if (m_opening || !pending)
    return;
  // Link A is requested as serial 1 and opened; if B is requested before the answer, the serial is
  // 2, so A's success leaves B pending.
  const quint64 serial = m_deps.store->requestSerial();
  // Set before the open starts, so that callbacks, however soon they run, come afterwards and
  // leave the flag false.
  setOpening(true);
  openExternalLink(pending->url)
      .then(
          this,
          [this, serial](const NoContent&) {
            setOpening(false);
            // A link requested meanwhile is still waiting for its own answer.
            if (m_deps.store->requestSerial() == serial)
              m_deps.store->clearPendingLink();
          },
          [this](const ApiError&) {
            setOpening(false);
            m_deps.toasts->error(
                m_deps.localization->translate(QStringLiteral("externalLink.error.openFailed")));
          });
}

void ExternalLinkGuard::dismiss() {
  if (!m_opening)
    m_deps.store->clearPendingLink();
}

void ExternalLinkGuard::setOpening(bool opening) {
  if (m_opening == opening)
    return;
  m_opening = opening;
  Q_EMIT openingChanged();
}

} // namespace murmela
