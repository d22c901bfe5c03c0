#pragma once

#include "TimelineMarks.h"
#include "core/ContextBound.h"
// A property type: moc needs it whole.
#include "core/state/MessageStore.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace murmela {

class ClientContext;

// What the message stream of one text channel does besides drawing: joining the channel on the hub,
// loading the first page, jumps and older pages, marking rows (groups, unread, divider), turning content
// into display text, the read-state updates, and the row actions. The QML view owns one per stream.
class ChannelTimeline : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  Q_PROPERTY(murmela::ChannelMessages* channel READ channel NOTIFY channelChanged)
  Q_PROPERTY(int marksRevision READ marksRevision NOTIFY marksChanged)
  Q_PROPERTY(int contentRevision READ contentRevision NOTIFY contentChanged)
  // The colours rich content is drawn with, from the theme: link, mention, mentionSurface, broadcast,
  // broadcastSurface (names of colours; a missing or invalid one leaves that part unstyled).
  Q_PROPERTY(QVariantMap contentColors READ contentColors WRITE setContentColors NOTIFY contentChanged)
  Q_PROPERTY(bool atBottom READ atBottom NOTIFY atBottomChanged)
  Q_PROPERTY(bool jumpMode READ jumpMode NOTIFY jumpModeChanged)
  Q_PROPERTY(bool canManageMessages READ canManageMessages NOTIFY permissionsChanged)
  Q_PROPERTY(bool canReact READ canReact NOTIFY permissionsChanged)
  Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY marksChanged)
  Q_PROPERTY(QString typingText READ typingText NOTIFY typingChanged)
  Q_PROPERTY(QStringList savingAttachmentIds READ savingAttachmentIds NOTIFY savingChanged)
  Q_PROPERTY(QStringList pinBusyIds READ pinBusyIds NOTIFY pinBusyChanged)
  Q_PROPERTY(bool desktopHost READ desktopHost CONSTANT)
  Q_PROPERTY(QString lastAcknowledgedId READ lastAcknowledgedId NOTIFY readStateSent)
  Q_PROPERTY(int readRequests READ readRequests NOTIFY readStateSent)
public:
  explicit ChannelTimeline(QObject* parent = nullptr);
  ~ChannelTimeline() override;

  QString channelId() const { return m_channelId; }
  void setChannelId(const QString& channelId);
  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  ChannelMessages* channel() const;
  int marksRevision() const { return m_marksRevision; }
  int contentRevision() const { return m_contentRevision; }
  QVariantMap contentColors() const { return m_contentColors; }
  void setContentColors(const QVariantMap& colors);
  bool atBottom() const { return m_atBottom; }
  bool jumpMode() const { return m_jumpMode; }
  bool canManageMessages() const;
  bool canReact() const;
  QString currentUserId() const;
  QString typingText() const;
  QStringList savingAttachmentIds() const { return m_saving; }
  QStringList pinBusyIds() const { return m_pinBusy; }
  bool desktopHost() const;
  QString lastAcknowledgedId() const { return m_acknowledgedId.value_or(QString()); }
  int readRequests() const { return m_readRequests; }

  // {header, unreadRecent, divider, own} of a row.
  Q_INVOKABLE QVariantMap rowMarks(int row) const;
  // Content as rich text: escaped text with pills and links (links carry their address; mentions
  // "mention:<id>").
  Q_INVOKABLE QString contentHtml(const QString& content) const;
  Q_INVOKABLE QString replyPreview(const QVariant& replyTo) const;
  // The content as it reads, mentions as "@name": what assistive tools announce for a row.
  Q_INVOKABLE QString plainText(const QString& content) const;
  Q_INVOKABLE QString formatSize(qint64 bytes) const;
  Q_INVOKABLE QString displayHost(const QString& url) const;

  // The page before the oldest loaded message; false when none is asked for.
  Q_INVOKABLE bool loadOlder();
  // The view's at-bottom check: stores the flag, tells the read-state store, and when at the bottom
  // sends the read state.
  Q_INVOKABLE void reportViewport(bool atBottom);
  Q_INVOKABLE void updateReadState();
  Q_INVOKABLE void clearHighlight();

  Q_INVOKABLE void replyTo(const QString& messageId);
  Q_INVOKABLE void togglePin(const QString& messageId);
  Q_INVOKABLE void deleteMessage(const QString& messageId);
  Q_INVOKABLE void saveAttachment(const QString& messageId, const QString& attachmentId,
                                  const QString& fileName);
  // Answers with accessUrlReady or accessUrlFailed.
  Q_INVOKABLE void requestAccessUrl(const QString& messageId, const QString& attachmentId);
  Q_INVOKABLE void openLink(const QString& url, const QString& title = {});

Q_SIGNALS:
  void channelIdChanged();
  void serverIdChanged();
  void channelChanged();
  void marksChanged();
  void contentChanged();
  void atBottomChanged();
  void jumpModeChanged();
  void permissionsChanged();
  void typingChanged();
  void savingChanged();
  void pinBusyChanged();
  void readStateSent();
  // A first page or a jump context finished loading (or failed).
  void loadFinished(bool jump);
  void olderPageFinished();
  void accessUrlReady(const QString& attachmentId, const QString& url);
  void accessUrlFailed(const QString& attachmentId);
  // The pins panel reloads on this.
  void pinToggled();

private:
  void contextAttached() override;
  void open();
  void close();
  void load();
  timeline::UnreadInputs unreadInputs() const;
  std::optional<QString> mentionLabel(bool role, const QString& id) const;
  QString mentionColor(bool role, const QString& id) const;
  void setSaving(const QString& attachmentId, bool saving);

  QString m_channelId;
  QString m_openChannelId;
  QString m_serverId;
  bool m_complete = false;
  int m_marksRevision = 0;
  int m_contentRevision = 0;
  QVariantMap m_contentColors;
  bool m_atBottom = false;
  bool m_jumpMode = false;
  std::optional<QString> m_acknowledgedId;
  std::optional<QString> m_inFlightId;
  int m_readRequests = 0;
  QStringList m_saving;
  QStringList m_pinBusy;
  quint64 m_openGeneration = 0;
};

} // namespace murmela
