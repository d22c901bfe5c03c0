/*
 * Finds the first link in a draft and loads a preview for it once the link has stayed the same for
 * a moment. setText() and setDisabled() lead to update(), which discards the old result and
 * restarts the timer; its timeout runs start(), which makes the request. stop() ends both the wait
 * and a running request, so an old answer cannot replace a newer state.
 */
#include "LinkPreviewResolver.h"

#include "core/content/MessageContent.h"

namespace murmela {

LinkPreviewResolver::LinkPreviewResolver(Resolve resolve, QObject* parent) :
    QObject(parent), m_resolve(std::move(resolve)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(350);
  connect(&m_timer, &QTimer::timeout, this, &LinkPreviewResolver::start);
}

LinkPreviewResolver::~LinkPreviewResolver() {
  stop();
}

QString LinkPreviewResolver::firstLink(const QString& text) {
  for (const timeline::ContentSegment& segment : timeline::splitLinks(text)) {
    if (segment.kind == timeline::ContentSegment::Kind::Link)
      return segment.url;
  }
  return {};
}

void LinkPreviewResolver::setText(const QString& text) {
  const QString link = firstLink(text);
  // Typing on after the link ends here, which keeps the timer, the preview and a dismissal as they
  // are.
  if (link == m_candidate)
    return;
  m_candidate = link;
  update();
}

void LinkPreviewResolver::setDisabled(bool disabled) {
  if (disabled == m_disabled)
    return;
  m_disabled = disabled;
  update();
}

void LinkPreviewResolver::stop() {
  m_timer.stop();
  if (m_inFlight) {
    m_inFlight = false;
    m_call.cancel();
  }
}

void LinkPreviewResolver::update() {
  stop();
  m_preview.reset();
  m_loading = false;
  // Removing the link forgets the dismissal, so entering it again loads a preview. Merely
  // switching to another link keeps it: after A, B and A again, A is still dismissed.
  if (m_candidate.isEmpty())
    m_dismissed.clear();
  else if (!m_disabled && m_candidate != m_dismissed)
    m_timer.start();
  Q_EMIT changed();
}

void LinkPreviewResolver::start() {
  m_loading = true;
  Q_EMIT changed();
  // Set before the request, so that a handler running at once is not overwritten afterwards.
  m_inFlight = true;
  m_call = m_resolve(m_candidate);
  m_call.then(
      this,
      [this](const LinkPreview& preview) {
        m_inFlight = false;
        m_preview = preview;
        m_loading = false;
        Q_EMIT changed();
      },
      [this](const ApiError&) {
        m_inFlight = false;
        m_loading = false;
        Q_EMIT changed();
      });
}

void LinkPreviewResolver::dismiss() {
  if (m_candidate.isEmpty())
    return;
  stop();
  m_dismissed = m_candidate;
  m_preview.reset();
  m_loading = false;
  Q_EMIT changed();
}

void LinkPreviewResolver::clear() {
  stop();
  m_candidate.clear();
  m_dismissed.clear();
  m_preview.reset();
  m_loading = false;
  Q_EMIT changed();
}

QVariantMap LinkPreviewResolver::previewValue() const {
  if (!m_preview)
    return {};
  return {{"url", m_preview->url},
          {"siteName", m_preview->siteName},
          {"title", m_preview->title},
          {"description", m_preview->description},
          {"imageUrl", m_preview->imageUrl.value_or(QString())}};
}

OutgoingLinkPreview LinkPreviewResolver::outgoing() const {
  OutgoingLinkPreview out;
  // A dismissal is sent as an explicit wish for no preview; being disabled sends neither field.
  if (suppressed())
    out.suppressLinkPreview = true;
  else if (m_preview && !m_disabled)
    out.linkPreview = m_preview;
  return out;
}

} // namespace murmela
