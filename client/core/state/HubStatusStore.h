#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QVector>

#include <optional>

namespace murmela {

struct TypingEntry {
  QString channelId;
  QString userId;
  QString username;
  QString displayName;
  bool operator==(const TypingEntry&) const = default;
};

// The realtime connection as the screens see it: status, last measured latency and who is typing where.
// Observers hear only of real changes.
class HubStatusStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)
  Q_PROPERTY(QVariant latencyMs READ latencyValue NOTIFY latencyChanged)
public:
  static inline const QStringList statuses = {QStringLiteral("disconnected"), QStringLiteral("connecting"),
                                              QStringLiteral("connected"), QStringLiteral("error")};

  // No default constructor: QML would build its own instance instead of calling create().
  explicit HubStatusStore(QObject* parent);
  static HubStatusStore* create(QQmlEngine* qml, QJSEngine* js);

  QString status() const { return m_status; }
  std::optional<int> latencyMs() const { return m_latencyMs; }
  QVariant latencyValue() const { return m_latencyMs ? QVariant(*m_latencyMs) : QVariant(); }
  QVector<TypingEntry> typing(const QString& scopeId) const { return m_typing.value(scopeId); }
  // The scope's typing list for QML: records {channelId, userId, username, displayName}.
  Q_INVOKABLE QVariantList typingFor(const QString& scopeId) const;

  // Unknown status texts are refused (and logged) rather than shown.
  void setStatus(const QString& status);
  void setLatency(std::optional<int> milliseconds);
  // The scope's list without any earlier entry of that user, with the entry appended at the end.
  void setTyping(const QString& scopeId, const TypingEntry& entry);
  void clearTyping(const QString& scopeId, const QString& userId);
  void reset();

Q_SIGNALS:
  void statusChanged();
  void latencyChanged();
  void typingChanged(const QString& scopeId);

private:
  QString m_status = statuses.front();
  std::optional<int> m_latencyMs;
  QHash<QString, QVector<TypingEntry>> m_typing;
};

} // namespace murmela
