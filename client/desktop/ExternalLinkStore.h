#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

namespace murmela {

// A link waiting for the user's confirmation before it leaves the application.
struct ExternalLink {
  QString title; // null when there is none
  QString url;
  QString host; // null when unknown
};

// Holds at most one pending link; the external link dialog is shown while there is one.
class ExternalLinkStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // null, or {title, url, host} with null for a missing title or host.
  Q_PROPERTY(QVariant pendingLink READ pendingLinkValue NOTIFY pendingLinkChanged)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit ExternalLinkStore(QObject* parent);
  static ExternalLinkStore* create(QQmlEngine* qml, QJSEngine* js);

  const std::optional<ExternalLink>& pendingLink() const { return m_pending; }
  // Counts requests, so a late answer can tell whether the link it opened is still the pending one.
  quint64 requestSerial() const { return m_serial; }

  // A new request replaces the pending one.
  void requestLinkOpen(const ExternalLink& link);
  Q_INVOKABLE void clearPendingLink();

Q_SIGNALS:
  void pendingLinkChanged();

private:
  QVariant pendingLinkValue() const;

  std::optional<ExternalLink> m_pending;
  quint64 m_serial = 0;
};

} // namespace murmela
