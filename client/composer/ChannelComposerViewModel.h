#pragma once

#include "DraftEditor.h"
#include "PendingAttachments.h"
#include "VoiceRecorder.h"
#include "core/ContextBound.h"
#include "core/content/LinkPreviewResolver.h"
#include "core/hub/TypingThrottle.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include "core/api/ServerRecords.h"

#include <memory>
#include <optional>

namespace murmela {

struct ApiError;
class ClientContext;

// What the composer of a text channel does: the draft with its mentions and slash commands, the reply,
// the attachments and their uploads, the link preview, sending, typing notifications, the per-channel
// drafts of the session, and the states in which nothing can be sent (text mute, time-out, slow mode).
class ChannelComposerViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
  Q_PROPERTY(murmela::DraftEditor* editor READ editor CONSTANT)
  Q_PROPERTY(murmela::PendingAttachments* attachments READ attachments CONSTANT)
  Q_PROPERTY(murmela::LinkPreviewResolver* linkPreview READ linkPreview CONSTANT)
  Q_PROPERTY(murmela::VoiceRecorder* recorder READ recorder CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
  Q_PROPERTY(bool canAttach READ canAttach NOTIFY stateChanged)
  Q_PROPERTY(bool blocked READ blocked NOTIFY stateChanged)
  // "textMuted" or "timedOut" while blocked (a time-out wins: it ends by itself), else empty.
  Q_PROPERTY(QString blockReason READ blockReason NOTIFY stateChanged)
  Q_PROPERTY(QDateTime timedOutUntil READ timedOutUntil NOTIFY stateChanged)
  // Whole seconds left, rounded up, until slow mode lets the user send again in this channel.
  Q_PROPERTY(int slowmodeRemaining READ slowmodeRemaining NOTIFY stateChanged)
  Q_PROPERTY(QString channelName READ channelName NOTIFY stateChanged)
  Q_PROPERTY(bool replyActive READ replyActive NOTIFY replyChanged)
  Q_PROPERTY(QString replyAuthor READ replyAuthor NOTIFY replyChanged)
  Q_PROPERTY(QString replyPreview READ replyPreview NOTIFY replyChanged)
public:
  explicit ChannelComposerViewModel(QObject* parent = nullptr);
  ~ChannelComposerViewModel() override;
  // For tests and other owners that are not created by QML.

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  QString channelId() const { return m_channelId; }
  void setChannelId(const QString& channelId);
  DraftEditor* editor() const { return m_editor; }
  PendingAttachments* attachments() const { return m_attachments; }
  LinkPreviewResolver* linkPreview() const { return m_linkPreview; }
  VoiceRecorder* recorder() const { return m_recorder; }
  bool busy() const { return m_sending > 0; }
  bool canSend() const;
  bool canAttach() const;
  bool blocked() const;
  QString blockReason() const { return m_blockReason; }
  QDateTime timedOutUntil() const { return m_timedOutUntil; }
  int slowmodeRemaining() const { return m_slowmodeRemaining; }
  QString channelName() const;
  bool replyActive() const;
  QString replyAuthor() const;
  QString replyPreview() const;

  Q_INVOKABLE void send();
  // Local files (file picker, drop); a toast tells how many did not fit.
  Q_INVOKABLE void addFileUrls(const QVariant& urls);
  // Files or a picture from the clipboard become attachments; false when the paste should go on as
  // usual (nothing of that kind, or no free place).
  Q_INVOKABLE bool pasteFiles();
  Q_INVOKABLE void clearReply();
  // Bytes of our own (a recording): kept in a temporary file until the entry goes away.
  void addFileData(const QString& fileName, const QString& contentType, const QByteArray& bytes);
  void addCandidates(const QList<composer::FileCandidate>& files, const QList<bool>& owned = {});

Q_SIGNALS:
  void serverIdChanged();
  void channelIdChanged();
  void busyChanged();
  void stateChanged();
  void replyChanged();
  // The field should take the focus (after the current frame).
  void focusRequested();

private:
  struct SendJob;
  void contextAttached() override;
  void switchChannel(const QString& from);
  void loadDraft();
  void draftEdited();
  void runCommand(const QString& commandId, const QString& rawInput);
  void uploadNext(std::shared_ptr<SendJob> job, int index);
  void postMessage(std::shared_ptr<SendJob> job);
  void finishSend(std::shared_ptr<SendJob> job, const ApiError* error, const QString& uploadFailure);
  void changeSending(int delta);
  void startSlowmode(const QString& channelId, int seconds);
  void updateSlowmode();
  void refreshBlocked();
  // The current channel when no id is given.
  std::optional<Channel> channelRecord(const QString& channelId = {}) const;
  int rowOf(const QString& entryId) const;
  QString tr(const QString& key, const QVariantMap& params = {}) const;
  void toastError(const QString& text) const;

  DraftEditor* m_editor;
  PendingAttachments* m_attachments;
  LinkPreviewResolver* m_linkPreview;
  VoiceRecorder* m_recorder;
  QString m_serverId;
  QString m_channelId;
  bool m_complete = false;
  int m_sending = 0;
  quint64 m_generation = 0;
  TypingThrottle m_typing;
  int m_slowmodeRemaining = 0;
  QTimer m_slowmodeTimer;
  QTimer m_timeoutEnd;
  bool m_blocked = false;
  QString m_blockReason;
  QDateTime m_timedOutUntil;
  std::vector<QMetaObject::Connection> m_contextConnections;
};

} // namespace murmela
