#pragma once

#include "core/api/ApiCall.h"
#include "core/api/ConversationApi.h"
#include "core/api/MessageRecords.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace murmela {

class LinkPreviewApi;

// The preview card of a draft: the first web link of the text, resolved 350 ms after it last changed;
// a newer link, a dismissal or leaving cancels the pending wait and the running request.
class LinkPreviewResolver : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by a composer")
  Q_PROPERTY(QVariantMap preview READ previewValue NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool visible READ visible NOTIFY changed)
  Q_PROPERTY(QString url READ candidate NOTIFY changed)
public:
  using Resolve = std::function<ApiCall<LinkPreview>(const QString& url)>;
  LinkPreviewResolver(Resolve resolve, QObject* parent = nullptr);
  ~LinkPreviewResolver() override;

  void setText(const QString& text);
  void setDisabled(bool disabled);
  Q_INVOKABLE void dismiss();
  // Forgets everything (a sent or cleared draft).
  void clear();

  QString candidate() const { return m_candidate; }
  const std::optional<LinkPreview>& preview() const { return m_preview; }
  QVariantMap previewValue() const;
  bool loading() const { return m_loading; }
  // A resolution is waiting for the quiet period.
  bool pending() const { return m_timer.isActive(); }
  bool visible() const { return m_loading || m_preview.has_value(); }
  bool suppressed() const { return !m_dismissed.isEmpty() && m_dismissed == m_candidate; }
  // What a message sent now carries.
  OutgoingLinkPreview outgoing() const;

  static QString firstLink(const QString& text);

Q_SIGNALS:
  void changed();

private:
  void update();
  void start();
  void stop();

  Resolve m_resolve;
  QTimer m_timer;
  ApiCall<LinkPreview> m_call;
  bool m_inFlight = false;
  bool m_disabled = false;
  QString m_candidate;
  QString m_dismissed;
  std::optional<LinkPreview> m_preview;
  bool m_loading = false;
};

} // namespace murmela
