/*
 * Keeps the link that awaits an answer and shows it to QML as a plain map. A request overwrites
 * the link, raises the serial and signals, even for the same URL again; clearing signals only if
 * there was a link and leaves the serial alone.
 */
#include "ExternalLinkStore.h"

#include "DesktopModules.h"
#include "core/ClientContext.h"
#include "core/QmlSingleton.h"

#include <QVariantMap>

namespace murmela {

ExternalLinkStore::ExternalLinkStore(QObject* parent) : QObject(parent) {}

ExternalLinkStore* ExternalLinkStore::create(QQmlEngine* qml, QJSEngine*) {
  ClientContext* context = ClientContext::of(qml);
  installDesktopModules(*context);
  return exposeToQml(context->externalLinks());
}

void ExternalLinkStore::requestLinkOpen(const ExternalLink& link) {
  m_pending = link;
  ++m_serial;
  Q_EMIT pendingLinkChanged();
}

void ExternalLinkStore::clearPendingLink() {
  if (!m_pending)
    return;
  m_pending.reset();
  Q_EMIT pendingLinkChanged();
}

QVariant ExternalLinkStore::pendingLinkValue() const {
  if (!m_pending)
    return QVariant::fromValue(nullptr);
  // Keeps null apart from empty: a null host becomes null in QML, an empty one stays "".
  const auto orNull = [](const QString& text) {
    return text.isNull() ? QVariant::fromValue(nullptr) : QVariant(text);
  };
  return QVariantMap{{QStringLiteral("title"), orNull(m_pending->title)},
                     {QStringLiteral("url"), m_pending->url},
                     {QStringLiteral("host"), orNull(m_pending->host)}};
}

} // namespace murmela
