/*
 * Turns a channel's draft, attachments, reply target and link preview into a sent message, or runs
 * a slash command instead. send() copies what it needs into a SendJob, which goes through
 * uploadNext() file by file, then postMessage(), and ends in finishSend() on success and failure
 * alike. The generation counter, raised by switchChannel(), tells late answers whether the editor
 * still belongs to their channel; if not, they leave the editor and attachments alone and update
 * the stored draft. Slow mode and member restrictions are recomputed from the stores and two
 * timers, and both hold back sending.
 */
#include "ChannelComposerViewModel.h"

#include "ComposerDrafts.h"
#include "DraftEditor.h"
#include "PendingAttachments.h"
#include "core/content/LinkPreviewResolver.h"

#include "core/ClientContext.h"
#include "core/api/LinkPreviewApi.h"
#include "core/api/MessageApi.h"
#include "core/api/StorageUpload.h"
#include "core/content/MessageContent.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/state/MessageStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUuid>

namespace murmela {

using composer::FileCandidate;

// What one send consists of, copied when it starts and shared by the asynchronous callbacks, so a
// later edit or channel switch does not change it. A file whose objectKey is already filled is in
// the storage and is not uploaded again.
struct ChannelComposerViewModel::SendJob {
  quint64 generation = 0;
  QString channelId;
  QString encoded;
  std::optional<QString> replyTo;
  OutgoingLinkPreview preview;
  struct File {
    QString entryId;
    FileCandidate file;
    QString objectKey;
  };
  QList<File> files;
};

namespace {

// Describes a file without reading its contents. Anything but a regular file, such as a folder,
// gets size 0.
FileCandidate localFile(const QString& path) {
  const QFileInfo info(path);
  FileCandidate file;
  file.fileName = info.fileName();
  file.size = info.isFile() ? info.size() : 0;
  file.path = info.absoluteFilePath();
  const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  // The default type only says that the name gave no hint. contentType then stays empty, and
  // contentTypeFor() has to settle it at upload time.
  if (type.isValid() && !type.isDefault())
    file.contentType = type.name();
  return file;
}

// The random id keeps data with equal names apart, for example two pasted images both called
// image.png. The suffix is carried over, so the temporary file still shows its type.
QString temporaryPath(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix();
  return QDir(QDir::tempPath())
      .filePath(QStringLiteral("murmela-attachment-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

// At most one byte over the limit: enough for the storage to refuse a file that grew since it was chosen.
QByteArray readForUpload(const QString& path, bool* ok) {
  QFile file(path);
  *ok = file.open(QIODevice::ReadOnly);
  return *ok ? file.read(composer::maxAttachmentBytes + 1) : QByteArray();
}

} // namespace

ChannelComposerViewModel::ChannelComposerViewModel(QObject* parent) :
    ContextBound(parent), m_editor(new DraftEditor(this)), m_attachments(new PendingAttachments(this)),
    m_linkPreview(new LinkPreviewResolver(
        [this](const QString& url) {
          // The resolver may ask while no context is attached; it then gets a failed call to
          // handle like any other failure.
          return context() ? context()->linkPreviewApi()->resolve(url)
                           : ApiCall<LinkPreview>::failed(ApiError::noAnswer());
        },
        this)),
    m_recorder(new VoiceRecorder(this)) {
  m_editor->setSlashCommands(true);
  connect(m_recorder, &VoiceRecorder::recorded, this, &ChannelComposerViewModel::addFileData);
  connect(m_recorder, &VoiceRecorder::failed, this, [this](const QString& key) { toastError(tr(key)); });
  connect(m_editor, &DraftEditor::edited, this, &ChannelComposerViewModel::draftEdited);
  connect(m_editor, &DraftEditor::textChanged, this, [this] {
    m_linkPreview->setText(m_editor->text());
    // A slash draft is a command, so links inside it get no preview.
    m_linkPreview->setDisabled(m_editor->isSlashDraft());
    Q_EMIT stateChanged();
  });
  connect(m_attachments, &PendingAttachments::countChanged, this, &ChannelComposerViewModel::stateChanged);
  // Four checks a second keep the whole seconds shown close to the real time left.
  m_slowmodeTimer.setInterval(250);
  connect(&m_slowmodeTimer, &QTimer::timeout, this, &ChannelComposerViewModel::updateSlowmode);
  m_timeoutEnd.setSingleShot(true);
  connect(&m_timeoutEnd, &QTimer::timeout, this, &ChannelComposerViewModel::refreshBlocked);
}

ChannelComposerViewModel::~ChannelComposerViewModel() {
  if (context() && !m_channelId.isEmpty()) {
    // While a send is running the text is already on its way, and keeping it would bring it back
    // as an unsent draft.
    if (!busy())
      ComposerDrafts::of(context())->keep(m_channelId, m_editor->encodedText());
    context()->messages()->clearReplyTarget(m_channelId);
  }
}

void ChannelComposerViewModel::contextAttached() {
  m_editor->attach(context());
  m_editor->setServerId(m_serverId);
  const auto retranslate = [this] {
    m_attachments->setTexts(tr(QStringLiteral("chat.attachment.uploading")),
                            tr(QStringLiteral("chat.attachment.ready")));
  };
  retranslate();
  connect(context()->localization(), &Localization::languageChanged, this, [this, retranslate] {
    retranslate();
    Q_EMIT replyChanged();
  });
  connect(context()->messages(), &MessageStore::replyTargetChanged, this, [this](const QString& channelId) {
    if (channelId == m_channelId) {
      Q_EMIT replyChanged();
      Q_EMIT stateChanged();
      // Choosing a message to reply to moves the focus to the composer; clearing the reply does
      // not.
      if (replyActive())
        Q_EMIT focusRequested();
    }
  });
  // Serves two signals: member changes can bring a mute or a time-out, channel changes a new slow
  // mode setting.
  const auto serverChange = [this](const QString& serverId) {
    if (serverId != m_serverId)
      return;
    // Slow mode turned off: the service takes the next message at once.
    const auto channel = channelRecord();
    if (channel && channel->slowmodeSeconds == 0 && m_slowmodeRemaining > 0) {
      // A deadline of zero has already passed, so updateSlowmode() finds no time left, stops the
      // timer and sets the remaining seconds to 0.
      ComposerDrafts::of(context())->setSlowmodeEnd(m_channelId, QDeadlineTimer(0));
      updateSlowmode();
    }
    refreshBlocked();
  };
  connect(context()->servers(), &ServerStore::membersChanged, this, serverChange);
  connect(context()->servers(), &ServerStore::channelsChanged, this, serverChange);
  // From here on setChannelId() performs a full switch. Ids set earlier were only stored, since
  // without a context there are no drafts to keep or load.
  m_complete = true;
  loadDraft();
  refreshBlocked();
}

void ChannelComposerViewModel::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  m_editor->setServerId(serverId);
  Q_EMIT serverIdChanged();
  refreshBlocked();
}

void ChannelComposerViewModel::setChannelId(const QString& channelId) {
  if (channelId == m_channelId)
    return;
  // Both ids are needed: switchChannel() stores the editor's text under the old one, while
  // loadDraft() reads m_channelId, which must already be the new one.
  const QString from = m_channelId;
  m_channelId = channelId;
  if (m_complete)
    switchChannel(from);
  Q_EMIT channelIdChanged();
  Q_EMIT replyChanged();
  refreshBlocked();
}

void ChannelComposerViewModel::switchChannel(const QString& from) {
  // Makes jobs started before the switch stale, so their answers no longer touch the editor or the
  // attachment list.
  ++m_generation;
  // A recording left running would be attached to the new channel when it ends.
  m_recorder->cancel();
  if (!from.isEmpty()) {
    // Has to come before loadDraft(), which overwrites the editor. If this text is being sent
    // right now, finishSend() empties the stored draft again on success.
    ComposerDrafts::of(context())->keep(from, m_editor->encodedText());
    context()->messages()->clearReplyTarget(from);
  }
  m_attachments->clear();
  m_linkPreview->clear();
  m_typing.reset();
  loadDraft();
}

void ChannelComposerViewModel::loadDraft() {
  if (!context())
    return;
  m_editor->reset(ComposerDrafts::of(context())->take(m_channelId));
  m_editor->forgetCommand();
  updateSlowmode();
}

void ChannelComposerViewModel::draftEdited() {
  if (!context() || m_channelId.isEmpty())
    return;
  // Emptying the draft, as after a send, announces no typing. For other text m_typing decides
  // whether a notice is due.
  if (!m_editor->text().isEmpty() && m_typing.draftChanged(m_editor->text()))
    context()->realtime()->sendTyping(m_channelId);
}

QString ChannelComposerViewModel::tr(const QString& key, const QVariantMap& params) const {
  return context() ? context()->localization()->translate(key, params) : key;
}

// Empty text shows nothing, so addCandidates() can pass on the result of rejectionText() without
// checking it.
void ChannelComposerViewModel::toastError(const QString& text) const {
  if (context() && !text.isEmpty())
    context()->toasts()->error(text);
}

// An empty channelId stands for the current channel. finishSend() passes the job's own channel,
// which may no longer be the current one. The search covers the channels of m_serverId, so a
// channel of another server yields nothing.
std::optional<Channel> ChannelComposerViewModel::channelRecord(const QString& channelId) const {
  if (!context() || m_serverId.isEmpty())
    return std::nullopt;
  const QString wanted = channelId.isEmpty() ? m_channelId : channelId;
  for (const Channel& channel : context()->servers()->channels(m_serverId)) {
    if (channel.id == wanted)
      return channel;
  }
  return std::nullopt;
}

QString ChannelComposerViewModel::channelName() const {
  const auto channel = channelRecord();
  return channel ? channel->name : QString();
}

bool ChannelComposerViewModel::blocked() const {
  return m_blocked;
}

// Derives the block from the signed-in user's member record. If a mute and a time-out apply
// together, the time-out is given as the reason. With no context, server or matching member the
// composer is not blocked.
void ChannelComposerViewModel::refreshBlocked() {
  bool textMuted = false;
  QDateTime until;
  // Stopped first, so a time-out that was lifted early leaves no timer behind.
  m_timeoutEnd.stop();
  if (context() && !m_serverId.isEmpty()) {
    const QString self = context()->authStore()->currentUserId().value_or(QString());
    for (const Member& member : context()->servers()->members(m_serverId)) {
      if (member.userId != self)
        continue;
      textMuted = member.isTextMuted;
      if (member.timedOutUntil) {
        // An end that has passed or cannot be parsed counts as no time-out. With 3000 ms left the
        // timer runs for 3050 ms, so the recheck falls after the end. A wait too long for an int
        // is capped, and the recheck then starts the timer again for the rest.
        const QDateTime end = QDateTime::fromString(*member.timedOutUntil, Qt::ISODateWithMs);
        const qint64 left = QDateTime::currentDateTimeUtc().msecsTo(end);
        if (end.isValid() && left > 0) {
          until = end;
          // The time-out ends without any event: look again just after it.
          m_timeoutEnd.start(int(std::min<qint64>(left + 50, std::numeric_limits<int>::max())));
        }
      }
    }
  }
  m_blocked = textMuted || until.isValid();
  m_blockReason = until.isValid() ? QStringLiteral("timedOut")
                  : textMuted     ? QStringLiteral("textMuted")
                                  : QString();
  m_timedOutUntil = until;
  Q_EMIT stateChanged();
}

bool ChannelComposerViewModel::canSend() const {
  return !busy() && !m_blocked && m_slowmodeRemaining == 0 &&
         (!m_editor->text().trimmed().isEmpty() || m_attachments->count() > 0);
}

bool ChannelComposerViewModel::canAttach() const {
  return !busy() && !m_blocked && m_attachments->count() < composer::maxAttachments;
}

bool ChannelComposerViewModel::replyActive() const {
  return context() && context()->messages()->replyTarget(m_channelId).has_value();
}

QString ChannelComposerViewModel::replyAuthor() const {
  const auto target = context() ? context()->messages()->replyTarget(m_channelId) : std::nullopt;
  return target ? target->authorDisplayName : QString();
}

QString ChannelComposerViewModel::replyPreview() const {
  const auto target = context() ? context()->messages()->replyTarget(m_channelId) : std::nullopt;
  if (!target)
    return {};
  if (target->isDeleted)
    return tr(QStringLiteral("chat.deletedMessage"));
  // Finds the name behind a mention: role mentions among the server's roles, other kinds among its
  // members. An id that is not found gives no value, which leaves the mention to the fallback
  // labels passed below.
  const auto label = [this](timeline::ContentSegment::Kind kind,
                            const QString& id) -> std::optional<QString> {
    if (kind == timeline::ContentSegment::Kind::RoleMention) {
      for (const Role& role : context()->servers()->roles(m_serverId)) {
        if (role.id == id)
          return role.name;
      }
      return std::nullopt;
    }
    for (const Member& member : context()->servers()->members(m_serverId)) {
      if (member.userId == id)
        return composer::memberLabel(member);
    }
    return std::nullopt;
  };
  QString text =
      timeline::decodePlainText(target->content, label, tr(QStringLiteral("mentions.labelFallback")),
                                tr(QStringLiteral("mentions.roleFallback")))
          .trimmed();
  // A message without text is represented by its files: a single one by its name, several by their
  // count.
  if (text.isEmpty()) {
    if (target->attachments.size() == 1)
      text = target->attachments.first().fileName;
    else if (target->attachments.size() > 1)
      text = tr(QStringLiteral("chat.replyAttachments"), {{"count", int(target->attachments.size())}});
  }
  // simplified() folds line breaks and runs of spaces into single spaces before the cut, so the 80
  // characters hold text on one line.
  return text.simplified().left(80);
}

void ChannelComposerViewModel::clearReply() {
  if (context())
    context()->messages()->clearReplyTarget(m_channelId);
}

void ChannelComposerViewModel::addCandidates(const QList<FileCandidate>& files, const QList<bool>& owned) {
  const int rejected = m_attachments->add(files, owned);
  toastError(composer::rejectionText(rejected));
}

// URLs that are not local are skipped without a message, and if none remain nothing is added.
void ChannelComposerViewModel::addFileUrls(const QVariant& urls) {
  QList<FileCandidate> files;
  for (const QVariant& value : urls.toList()) {
    const QUrl url =
        value.toUrl().isValid() && !value.toUrl().isEmpty() ? value.toUrl() : QUrl(value.toString());
    if (url.isLocalFile())
      files.append(localFile(url.toLocalFile()));
  }
  if (!files.isEmpty())
    addCandidates(files);
}

// Writes the bytes to a temporary file, because the upload reads from a path. Pasted images and
// voice recordings thus go the same way as chosen files.
void ChannelComposerViewModel::addFileData(const QString& fileName, const QString& contentType,
                                           const QByteArray& bytes) {
  FileCandidate file;
  file.fileName = fileName;
  file.contentType = contentType;
  file.size = bytes.size();
  file.path = temporaryPath(fileName);
  // QSaveFile puts the file in place only on commit(), so a failed write leaves no partial file
  // under this path.
  QSaveFile out(file.path);
  if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() ||
      !out.commit()) {
    // Nothing kept: it counts as a file that could not be added.
    addCandidates({FileCandidate{fileName, 0, contentType, {}}});
    return;
  }
  // The flag marks the temporary copy made here as owned, while files chosen by the user are added
  // without it.
  addCandidates({file}, {true});
}

bool ChannelComposerViewModel::pasteFiles() {
  if (!canAttach())
    return false;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime)
    return false;
  // Local files are tried before image data, so a file copied together with its picture is
  // attached under its own name and not as image.png.
  QVariantList local;
  if (mime->hasUrls()) {
    for (const QUrl& url : mime->urls()) {
      if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
        local.append(url);
    }
  }
  if (!local.isEmpty()) {
    addFileUrls(local);
    return true;
  }
  if (mime->hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")) {
      addFileData(QStringLiteral("image.png"), QStringLiteral("image/png"), png);
      return true;
    }
  }
  return false;
}

// Counts running sends and commands. Each +1 needs exactly one -1 when the work ends, in
// finishSend() or in either callback of runCommand(); a missed one would leave the count raised
// for good.
void ChannelComposerViewModel::changeSending(int delta) {
  m_sending += delta;
  Q_EMIT busyChanged();
  Q_EMIT stateChanged();
}

// Rows shift as entries come and go, so the upload callbacks remember the id and look up the row
// each time. -1 means the entry is no longer in the list.
int ChannelComposerViewModel::rowOf(const QString& entryId) const {
  const auto& entries = m_attachments->entries();
  for (int row = 0; row < entries.size(); ++row) {
    if (entries[row].id == entryId)
      return row;
  }
  return -1;
}

void ChannelComposerViewModel::send() {
  // Checks the conditions of canSend() again, since a caller can get here without having asked it.
  if (!context() || m_channelId.isEmpty() || busy() || m_blocked || m_slowmodeRemaining > 0)
    return;
  const QString text = m_editor->text().trimmed();
  const QString encoded = m_editor->encodedText().trimmed();
  if (text.isEmpty() && m_attachments->count() == 0)
    return;
  const auto reply = context()->messages()->replyTarget(m_channelId);
  const composer::SlashDraft slash = m_editor->slash();
  if (slash.isSlash) {
    const auto resolved = m_editor->resolvedCommand();
    // Several commands share the name and none was picked, so the user has to choose. If the name
    // fits at most one command and still none is resolved, the draft goes out as an ordinary
    // message.
    if (!resolved && composer::commandsNamed(m_editor->commands(), slash.name) > 1) {
      toastError(tr(QStringLiteral("chat.command.ambiguous")));
      return;
    }
    // executeCommand() takes just the typed text, so attachments or a reply would be dropped
    // silently.
    if (resolved && (m_attachments->count() > 0 || reply)) {
      toastError(tr(QStringLiteral("chat.command.attachmentsUnsupported")));
      return;
    }
    if (resolved) {
      runCommand(resolved->id, text);
      return;
    }
  }

  auto job = std::make_shared<SendJob>();
  job->generation = m_generation;
  job->channelId = m_channelId;
  job->encoded = encoded;
  if (reply)
    job->replyTo = reply->id;
  job->preview = m_linkPreview->outgoing();
  // Keys from an earlier attempt come along with the entries, so a retry uploads only what is
  // still lacking.
  for (const PendingAttachments::Entry& entry : m_attachments->entries())
    job->files.append({entry.id, entry.file, entry.objectKey});
  changeSending(+1);
  uploadNext(job, 0);
}

void ChannelComposerViewModel::runCommand(const QString& commandId, const QString& rawInput) {
  changeSending(+1);
  // Copied for the callbacks, as m_generation and m_channelId may have moved on by the time the
  // answer arrives.
  const quint64 generation = m_generation;
  const QString channelId = m_channelId;
  context()
      ->messageApi()
      ->executeCommand(channelId, commandId, rawInput)
      .then(
          this,
          [this, generation, channelId](const NoContent&) {
            if (generation == m_generation) {
              m_editor->reset();
              m_editor->forgetCommand();
              m_attachments->clear();
              m_linkPreview->clear();
            }
            // Needed for a stale generation too: switchChannel() stored the command text as a
            // draft of this channel, and it would reappear there although the command has run.
            ComposerDrafts::of(context())->keep(channelId, {});
            context()->messages()->clearReplyTarget(channelId);
            changeSending(-1);
            Q_EMIT focusRequested();
          },
          [this](const ApiError& error) {
            // Editor and drafts are left as they are, so the command can be tried again.
            toastError(
                resolveErrorMessage(context()->localization(), &error, QStringLiteral("chat.sendFailed")));
            changeSending(-1);
            Q_EMIT focusRequested();
          });
}

// Uploads one file at a time by calling itself with the next index, and posts once the index
// reaches the number of files. With three files of which the first is already stored, index 0 is
// skipped, 1 and 2 are uploaded and 3 posts the message. The first failure ends the job and
// nothing is posted.
void ChannelComposerViewModel::uploadNext(std::shared_ptr<SendJob> job, int index) {
  if (index >= job->files.size()) {
    postMessage(job);
    return;
  }
  SendJob::File& file = job->files[index];
  if (!file.objectKey.isEmpty()) {
    uploadNext(job, index + 1);
    return;
  }
  // The storage's own failure texts are shown as they are; the service's codes go through the dictionary.
  const auto fail = [this, job, index](const ApiError& error, bool storage) {
    const QString text =
        storage && !error.message.isEmpty()
            ? error.message
            : resolveErrorMessage(context()->localization(), &error, QStringLiteral("chat.uploadFailed"));
    // After a channel switch the list belongs to another channel, so the row is left alone and the
    // error shows only in the toast from finishSend().
    if (job->generation == m_generation) {
      const int row = rowOf(job->files[index].entryId);
      if (row >= 0)
        m_attachments->setError(row, text);
    }
    finishSend(job, &error, text);
  };
  if (job->generation == m_generation) {
    const int row = rowOf(file.entryId);
    if (row >= 0)
      m_attachments->setUploading(row);
  }
  const FileDescription description{file.file.fileName,
                                    composer::contentTypeFor(file.file.fileName, file.file.contentType),
                                    file.file.size};
  context()
      ->messageApi()
      ->createAttachmentUploadSession(job->channelId, description)
      .then(
          this,
          [this, job, index, fail, description](const UploadSession& session) {
            bool readable = false;
            // The file is read once the upload session has been granted, so a refused session
            // costs no reading. It may have vanished since it was chosen, which ends the job as a
            // failed upload.
            const QByteArray bytes = readForUpload(job->files[index].file.path, &readable);
            if (!readable) {
              fail(ApiError::withMessage(400, {}), false);
              return;
            }
            context()
                ->storage()
                ->uploadToStorage(session, {description.fileName, description.contentType, bytes})
                .then(
                    this,
                    [this, job, index, session](const NoContent&) {
                      // Stored in the job even after a channel switch, because postMessage() takes
                      // the keys from there. The attachment row is updated only while its channel
                      // is still shown.
                      job->files[index].objectKey = session.objectKey;
                      if (job->generation == m_generation) {
                        const int row = rowOf(job->files[index].entryId);
                        if (row >= 0)
                          m_attachments->setUploaded(row, session.objectKey,
                                                     session.publicUrl.value_or(QString()));
                      }
                      uploadNext(job, index + 1);
                    },
                    [fail](const ApiError& error) { fail(error, true); });
          },
          [fail](const ApiError& error) { fail(error, false); });
}

// Called by uploadNext() after the last file, when the uploads are done. Attachments keep the
// order they had in the composer.
void ChannelComposerViewModel::postMessage(std::shared_ptr<SendJob> job) {
  OutgoingMessage message;
  message.content = job->encoded;
  message.replyToMessageId = job->replyTo;
  message.preview = job->preview;
  for (const SendJob::File& file : std::as_const(job->files))
    message.attachments.append({file.objectKey, file.file.fileName});
  context()
      ->messageApi()
      ->send(job->channelId, message)
      .then(
          this, [this, job](const Message&) { finishSend(job, nullptr, {}); },
          [this, job](const ApiError& error) { finishSend(job, &error, {}); });
}

// The one exit of a job, which also lowers the sending count. A null error means the message was
// sent. uploadFailure carries text already prepared for the user and takes precedence over a text
// resolved from the error.
void ChannelComposerViewModel::finishSend(std::shared_ptr<SendJob> job, const ApiError* error,
                                          const QString& uploadFailure) {
  const bool current = job->generation == m_generation;
  if (!error) {
    // Done for stale jobs as well, since switchChannel() may have stored the text as a draft while
    // the send was still running.
    ComposerDrafts::of(context())->keep(job->channelId, {});
    context()->messages()->clearReplyTarget(job->channelId);
    if (current) {
      m_editor->reset();
      m_editor->forgetCommand();
      m_attachments->clear();
      m_linkPreview->clear();
    }
    // The wait starts now rather than on the next refused send.
    const auto channel = channelRecord(job->channelId);
    // Members who may manage messages and administrators start no wait. If the channel is no
    // longer found, none is started either.
    const auto permissions = channel ? channel->effectivePermissions : QStringList();
    if (channel && channel->slowmodeSeconds > 0 && !permissions.contains(QStringLiteral("ManageMessages")) &&
        !permissions.contains(QStringLiteral("Administrator")))
      startSlowmode(job->channelId, channel->slowmodeSeconds);
  } else {
    // The service's own remaining time sets the wait. If the value is absent it converts to 0,
    // which startSlowmode() ignores.
    if (error->code == QLatin1String("messages.slowmode_rate_limited"))
      startSlowmode(job->channelId, error->metadata.value(QStringLiteral("retryAfterSeconds")).toInt());
    // The text as it was sent goes back where it can be retried: into the editor if its channel is
    // still shown, else into that channel's draft, so it does not overwrite what the user is
    // writing elsewhere.
    if (current) {
      m_editor->reset(job->encoded);
    } else {
      ComposerDrafts::of(context())->keep(job->channelId, job->encoded);
    }
    toastError(!uploadFailure.isEmpty() ? uploadFailure
                                        : resolveErrorMessage(context()->localization(), error,
                                                              QStringLiteral("chat.sendFailed")));
  }
  changeSending(-1);
  Q_EMIT focusRequested();
}

// The deadline is stored per channel, so it survives a switch away and back. When the channel is
// not the current one, the refresh below still shows the current channel's own wait.
void ChannelComposerViewModel::startSlowmode(const QString& channelId, int seconds) {
  if (seconds <= 0 || !context())
    return;
  ComposerDrafts::of(context())->setSlowmodeEnd(channelId, QDeadlineTimer(qint64(seconds) * 1000));
  updateSlowmode();
}

void ChannelComposerViewModel::updateSlowmode() {
  const qint64 left = context() ? ComposerDrafts::of(context())->slowmodeEnd(m_channelId).remainingTime() : 0;
  // Rounds up, so 0 appears only when the wait is really over: 1001 ms gives 2 seconds, 1000 ms
  // gives 1 and 1 ms still gives 1.
  const int seconds = left > 0 ? int((left + 999) / 1000) : 0;
  if (seconds > 0 && !m_slowmodeTimer.isActive())
    m_slowmodeTimer.start();
  else if (seconds == 0)
    m_slowmodeTimer.stop();
  // The timer fires several times a second, but listeners are told only when the whole number of
  // seconds changes.
  if (seconds != m_slowmodeRemaining) {
    m_slowmodeRemaining = seconds;
    Q_EMIT stateChanged();
  }
}

} // namespace murmela
