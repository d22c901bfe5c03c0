/*
 * Keeps one text channel's message list running between the stores, the hub and the QML view.
 * Attaching the context or changing the channel id runs close, then open, which joins the channel
 * and starts load. The selected id and the opened id are held apart, and a generation number that
 * rises on open and close lets late answers be told from current ones. Store signals come back as
 * property notifications with rising revision counters. Viewport reports drive the read state, and
 * row actions send a request and then write the answer to the stores or a toast.
 */
#include "ChannelTimeline.h"

#include "core/ClientContext.h"
#include "core/api/ApiError.h"
#include "core/api/MessageApi.h"
#include "core/content/MessageContent.h"
#include "core/content/TypingText.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/state/ChannelRights.h"
#include "core/state/HubStatusStore.h"
#include "core/state/MessagePageLoader.h"
#include "core/state/MessageStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/RecordTime.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "desktop/AttachmentSaver.h"
#include "desktop/DesktopModules.h"
#include "desktop/ExternalLinkGuard.h"
#include "i18n/Localization.h"

#include <QColor>
#include <QDebug>

namespace murmela {

using timeline::ContentSegment;

namespace {

// One match is enough, and names are compared with their case, so "administrator" would not match
// "Administrator".
bool listHasAny(const QStringList& list, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (list.contains(QLatin1String(name)))
      return true;
  }
  return false;
}

// Escaping comes first: were the line breaks put in before it, their own angle brackets would be
// escaped and show as text. So "a<b", newline, "c" gives "a&lt;b<br/>c".
QString escaped(const QString& text) {
  QString out = text.toHtmlEscaped();
  out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
  return out;
}

} // namespace

ChannelTimeline::ChannelTimeline(QObject* parent) : ContextBound(parent) {}

// Leaves the hub channel if one is still open; close() returns at once when nothing was opened.
ChannelTimeline::~ChannelTimeline() {
  close();
}

void ChannelTimeline::contextAttached() {
  // From here on setChannelId opens channels itself. An id set earlier was only stored, and the
  // open() at the end of this method picks it up.
  m_complete = true;
  installDesktopModules(*context());
  ReadStateStore* reads = context()->readStates();
  connect(reads, &ReadStateStore::channelChanged, this, [this](const QString& channelId) {
    if (channelId == m_channelId) {
      // The counter goes up before the signal, so a binding that reads it along with rowMarks()
      // gets a changed value and runs again.
      ++m_marksRevision;
      Q_EMIT marksChanged();
    }
  });
  ServerStore* servers = context()->servers();
  // Members and roles feed both kinds of row data: the join time goes into the unread marks, while
  // names and role colours go into rendered mentions. Hence both counters move.
  auto serverRefresh = [this](const QString& serverId) {
    if (serverId != m_serverId)
      return;
    ++m_marksRevision;
    ++m_contentRevision;
    Q_EMIT marksChanged();
    Q_EMIT contentChanged();
  };
  connect(servers, &ServerStore::membersChanged, this, serverRefresh);
  connect(servers, &ServerStore::rolesChanged, this, serverRefresh);
  connect(servers, &ServerStore::channelsChanged, this, [this](const QString& serverId) {
    if (serverId == m_serverId)
      Q_EMIT permissionsChanged();
  });
  // Not filtered by server id: a change to the server list re-reads the permissions even when
  // another server caused it.
  connect(servers, &ServerStore::serversChanged, this, &ChannelTimeline::permissionsChanged);
  // The user id decides which rows are marked as own, and the currentUserId property shares this
  // notification.
  connect(context()->authStore(), &AuthStore::userChanged, this, [this] {
    ++m_marksRevision;
    Q_EMIT marksChanged();
  });
  connect(context()->hubStatus(), &HubStatusStore::typingChanged, this, [this](const QString& scopeId) {
    if (scopeId == m_channelId)
      Q_EMIT typingChanged();
  });
  // A jump within the channel already open changes no channel id, so nothing else would start the
  // load. A target for another channel is left to the load() that opening that channel runs.
  connect(context()->messages(), &MessageStore::pendingJumpTargetChanged, this, [this] {
    const auto& target = context()->messages()->pendingJumpTarget();
    if (target && target->channelId == m_openChannelId && !m_openChannelId.isEmpty())
      load();
  });
  // Bindings read before the context was known see it now.
  Q_EMIT channelChanged();
  Q_EMIT marksChanged();
  Q_EMIT contentChanged();
  Q_EMIT permissionsChanged();
  Q_EMIT typingChanged();
  open();
}

void ChannelTimeline::setChannelId(const QString& channelId) {
  if (channelId == m_channelId)
    return;
  // Must run before the new id is stored and announced: it leaves the old channel and resets the
  // bottom flag, so listeners to the signals below don't meet the old channel's state.
  close();
  m_channelId = channelId;
  ++m_marksRevision;
  Q_EMIT channelIdChanged();
  Q_EMIT channelChanged();
  Q_EMIT marksChanged();
  Q_EMIT permissionsChanged();
  Q_EMIT typingChanged();
  if (m_complete)
    open();
}

void ChannelTimeline::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  ++m_marksRevision;
  ++m_contentRevision;
  Q_EMIT serverIdChanged();
  Q_EMIT marksChanged();
  Q_EMIT contentChanged();
  Q_EMIT permissionsChanged();
}

// Null without a context or a selected channel; callers check for it. It follows the selected id,
// not the opened one.
ChannelMessages* ChannelTimeline::channel() const {
  if (!context() || m_channelId.isEmpty())
    return nullptr;
  return context()->messages()->channel(m_channelId);
}

// Joins on the hub before the first page is requested. Does nothing without a context or channel
// id, so it may be called early.
void ChannelTimeline::open() {
  if (!context() || m_channelId.isEmpty())
    return;
  m_openChannelId = m_channelId;
  // Answers to requests from an earlier opening now fail their generation check, even if the same
  // channel is opened again.
  ++m_openGeneration;
  context()->realtime()->joinChannel(m_channelId);
  context()->readStates()->clearCount(m_channelId);
  // Starts from the marker already known, so a newest message that was read before is not sent
  // again.
  m_acknowledgedId = context()->readStates()->markers(m_channelId).lastReadMessageId;
  m_inFlightId.reset();
  // Notifies lastAcknowledgedId, which was just replaced; no request has been sent here.
  Q_EMIT readStateSent();
  load();
}

// Works on the opened id, so it leaves the channel that was really joined. A second call finds
// that id empty and returns.
void ChannelTimeline::close() {
  if (!context() || m_openChannelId.isEmpty())
    return;
  context()->realtime()->leaveChannel(m_openChannelId);
  // An empty id with false withdraws the last viewport report, so this channel no longer counts as
  // being viewed at its bottom.
  context()->readStates()->setViewportState(QString(), false);
  m_openChannelId.clear();
  ++m_openGeneration;
  m_inFlightId.reset();
  // The next channel must not inherit this flag: updateReadState() would take its newest message
  // as seen before the view has reported a position.
  if (m_atBottom) {
    m_atBottom = false;
    Q_EMIT atBottomChanged();
  }
}

// Decides between first page and jump by whether the pending target names the opened channel, and
// sets jumpMode before the request goes out. The choice is captured, so loadFinished reports the
// mode this load began with even if the target has changed since.
void ChannelTimeline::load() {
  const auto& target = context()->messages()->pendingJumpTarget();
  const bool jump = target && target->channelId == m_openChannelId;
  if (m_jumpMode != jump) {
    m_jumpMode = jump;
    Q_EMIT jumpModeChanged();
  }
  const quint64 generation = m_openGeneration;
  context()
      ->messagePages()
      ->loadChannel(m_openChannelId)
      .onEnded([this, self = QPointer(this), generation, jump](bool dropped) {
        // The self check has to stand first, as the generation is read through this object. A load
        // that ended for a channel since closed is ignored.
        if (!self || dropped || generation != m_openGeneration)
          return;
        // Emitted while jumpMode is still on, so a directly connected handler can place the list
        // before the mode ends.
        Q_EMIT loadFinished(jump);
        // The view has placed the list; live messages are followed again.
        if (m_jumpMode) {
          m_jumpMode = false;
          Q_EMIT jumpModeChanged();
        }
      });
}

// True means a request is running. olderPageFinished follows when it ends, but not if the call is
// dropped or the channel is closed or changed meanwhile.
bool ChannelTimeline::loadOlder() {
  if (!context() || m_openChannelId.isEmpty())
    return false;
  auto call = context()->messagePages()->loadOlder(m_openChannelId);
  if (!call)
    return false;
  const quint64 generation = m_openGeneration;
  call->onEnded([self = QPointer(this), generation](bool dropped) {
    if (self && !dropped && generation == self->m_openGeneration)
      Q_EMIT self->olderPageFinished();
  });
  return true;
}

// Collects what marksAt() needs besides the messages. The join time is set only for a server
// channel whose member list holds the current user with a non-empty value; otherwise it keeps its
// default.
timeline::UnreadInputs ChannelTimeline::unreadInputs() const {
  timeline::UnreadInputs inputs;
  if (!context())
    return inputs;
  inputs.userId = currentUserId();
  const auto markers = context()->readStates()->markers(m_channelId);
  inputs.firstUnreadAt = markers.firstUnreadAt;
  inputs.firstUnreadMessageId = markers.firstUnreadMessageId;
  if (!m_serverId.isEmpty()) {
    for (const Member& member : context()->servers()->members(m_serverId)) {
      if (member.userId == inputs.userId) {
        if (!member.joinedAt.isEmpty())
          inputs.joinedAt = member.joinedAt;
        break;
      }
    }
  }
  return inputs;
}

// Computed afresh from the current list at each call, with nothing cached, so callers have to ask
// again when marksRevision changes. Without a channel the map is empty.
QVariantMap ChannelTimeline::rowMarks(int row) const {
  ChannelMessages* messages = channel();
  if (!messages)
    return {};
  const auto marks = timeline::marksAt(messages->list()->items(), row, unreadInputs());
  return {{QStringLiteral("header"), marks.header},
          {QStringLiteral("unreadRecent"), marks.unreadRecent},
          {QStringLiteral("divider"), marks.divider},
          {QStringLiteral("own"), marks.own}};
}

// Ids are compared without case. A member's non-empty nickname wins over the display name. No
// value means no context, no server or an unknown id, and the callers then put in a translated
// fallback.
std::optional<QString> ChannelTimeline::mentionLabel(bool role, const QString& id) const {
  if (!context() || m_serverId.isEmpty())
    return std::nullopt;
  if (role) {
    for (const Role& r : context()->servers()->roles(m_serverId)) {
      if (r.id.compare(id, Qt::CaseInsensitive) == 0)
        return r.name;
    }
    return std::nullopt;
  }
  for (const Member& m : context()->servers()->members(m_serverId)) {
    if (m.userId.compare(id, Qt::CaseInsensitive) == 0)
      return m.nickname && !m.nickname->isEmpty() ? *m.nickname : m.displayName;
  }
  return std::nullopt;
}

// An empty result means no colour of its own; contentHtml() then uses the theme's mention colour.
QString ChannelTimeline::mentionColor(bool role, const QString& id) const {
  if (!context() || m_serverId.isEmpty())
    return {};
  const QList<Role> roles = context()->servers()->roles(m_serverId);
  if (role) {
    for (const Role& r : roles) {
      if (r.id.compare(id, Qt::CaseInsensitive) == 0)
        return r.colorHex.value_or(QString());
    }
    return {};
  }
  // The member's name colour: their highest role that has a colour.
  for (const Member& m : context()->servers()->members(m_serverId)) {
    if (m.userId.compare(id, Qt::CaseInsensitive) != 0)
      continue;
    // Roles without a colour are passed over, whatever their position. With roles at 3 (no
    // colour), 2 (red) and 1 (blue) the name is red. On equal positions the first in the list
    // stays.
    const Role* best = nullptr;
    for (const Role& r : roles) {
      if (m.roleIds.contains(r.id) && r.colorHex && !r.colorHex->isEmpty() &&
          (!best || r.position > best->position))
        best = &r;
    }
    return best ? *best->colorHex : QString();
  }
  return {};
}

void ChannelTimeline::setContentColors(const QVariantMap& colors) {
  if (colors == m_contentColors)
    return;
  m_contentColors = colors;
  ++m_contentRevision;
  Q_EMIT contentChanged();
}

// Parses the content into segments and appends each as markup, escaping text, labels, ids and
// addresses on the way. Works without a context too: the fallbacks are then empty, so a mention
// reads just "@".
QString ChannelTimeline::contentHtml(const QString& content) const {
  const Localization* l10n = context() ? context()->localization() : nullptr;
  const auto tr = [l10n](const char* key) { return l10n ? l10n->translate(QLatin1String(key)) : QString(); };
  // Only colours reach the style attributes: anything else the map holds is dropped.
  const auto colour = [this](const char* key) {
    // Parsing through QColor and writing the name back normalises the value: "red" becomes
    // "#ff0000", while "#80ff0000" keeps its alpha form because 128 is below 255. An invalid value
    // gives an empty string, which style() leaves out.
    const QColor value(m_contentColors.value(QLatin1String(key)).toString());
    return value.isValid() ? value.name(value.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb) : QString();
  };
  const auto style = [](const QString& color, const QString& background) {
    QString css;
    if (!color.isEmpty())
      css += QStringLiteral("color:%1;").arg(color);
    if (!background.isEmpty())
      css += QStringLiteral(" background-color:%1;").arg(background);
    return css;
  };
  const QString linkStyle = style(colour("link"), {});
  const QString mentionSurface = colour("mentionSurface");
  const bool inServer = !m_serverId.isEmpty();
  QString html;
  for (const ContentSegment& segment : timeline::parseContent(content)) {
    switch (segment.kind) {
    case ContentSegment::Kind::Text:
      html += escaped(segment.text);
      break;
    case ContentSegment::Kind::UserMention:
    case ContentSegment::Kind::RoleMention: {
      const bool role = segment.kind == ContentSegment::Kind::RoleMention;
      const QString label = mentionLabel(role, segment.id)
                                .value_or(role ? tr("mentions.roleFallback") : tr("mentions.labelFallback"));
      QString color = inServer ? mentionColor(role, segment.id) : QString();
      // Catches a missing role colour as well as one QColor can't read, so the role's string
      // enters the style only when it is a valid colour name.
      if (!QColor::isValidColorName(color))
        color = colour("mention");
      // Both values go in with one arg() call, so a label that itself contains "%1" or "%2" is not
      // filled in again.
      const QString pill =
          QStringLiteral("<span style=\"%1\">@%2</span>").arg(style(color, mentionSurface), escaped(label));
      // Only a user mention inside a server becomes a link, its target carrying the user id. Role
      // mentions, and mentions outside a server, stay plain pills.
      if (!role && inServer)
        html += QStringLiteral("<a href=\"mention:%1\" style=\"text-decoration:none\">%2</a>")
                    .arg(segment.id.toHtmlEscaped(), pill);
      else
        html += pill;
      break;
    }
    case ContentSegment::Kind::Link:
      html += QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                  .arg(segment.url.toHtmlEscaped(), linkStyle, escaped(segment.text));
      break;
    case ContentSegment::Kind::Broadcast:
      html += QStringLiteral("<span style=\"%1\">%2</span>")
                  .arg(style(colour("broadcast"), colour("broadcastSurface")), escaped(segment.text));
      break;
    }
  }
  // Without pre-wrap, rich text would collapse runs of spaces in the message to one.
  return QStringLiteral("<span style=\"white-space:pre-wrap\">") + html + QStringLiteral("</span>");
}

// The deleted flag is checked before the content, so a deleted message's text is not shown even if
// the map still holds it. Mentions are turned into names before the text goes to the preview
// helper.
QString ChannelTimeline::replyPreview(const QVariant& replyTo) const {
  const QVariantMap reply = replyTo.toMap();
  const Localization* l10n = context() ? context()->localization() : nullptr;
  if (!l10n)
    return {};
  if (reply.value(QStringLiteral("isDeleted")).toBool())
    return l10n->translate(QStringLiteral("chat.deletedMessage"));
  return timeline::replyPreviewText(plainText(reply.value(QStringLiteral("content")).toString()));
}

// Uses the same label lookup as contentHtml(), so both show a mention under the same name. Without
// a context the content comes back undecoded.
QString ChannelTimeline::plainText(const QString& content) const {
  const Localization* l10n = context() ? context()->localization() : nullptr;
  if (!l10n)
    return content;
  const auto label = [this](ContentSegment::Kind kind, const QString& id) {
    return mentionLabel(kind == ContentSegment::Kind::RoleMention, id);
  };
  return timeline::decodePlainText(content, label, l10n->translate(QStringLiteral("mentions.labelFallback")),
                                   l10n->translate(QStringLiteral("mentions.roleFallback")));
}

QString ChannelTimeline::formatSize(qint64 bytes) const {
  return timeline::formatFileSize(bytes);
}

QString ChannelTimeline::displayHost(const QString& url) const {
  return timeline::displayHost(url);
}

QString ChannelTimeline::currentUserId() const {
  return context() ? context()->authStore()->currentUserId().value_or(QString()) : QString();
}

// Server-wide permissions are tried first; if they don't grant it, or the server is unknown, the
// selected channel's own list decides. A channel that isn't found gives false.
bool ChannelTimeline::canManageMessages() const {
  if (!context())
    return false;
  static const auto names = {"Administrator", "ManageMessages"};
  if (const Server* server = context()->servers()->server(m_serverId);
      server && listHasAny(server->currentUserPermissions, names))
    return true;
  for (const Channel& c : context()->servers()->channels(m_serverId)) {
    if (c.id == m_channelId)
      return listHasAny(c.currentUserPermissions, names);
  }
  return false;
}

bool ChannelTimeline::canReact() const {
  return context() && ownerOrChannelAllows(*context()->servers(), m_serverId, m_channelId, currentUserId(),
                                           {"Administrator", "AddReactions"});
}

QString ChannelTimeline::typingText() const {
  if (!context() || m_channelId.isEmpty())
    return {};
  return typingLineText(context()->hubStatus()->typing(m_channelId), *context()->localization());
}

bool ChannelTimeline::desktopHost() const {
  return context() && context()->isDesktopHost();
}

// Reports count only for an opened channel. The store hears of each one, while atBottomChanged
// fires only on a change. A repeated report at the bottom still checks the read state, which is
// how newly arrived messages get acknowledged.
void ChannelTimeline::reportViewport(bool atBottom) {
  if (!context() || m_openChannelId.isEmpty())
    return;
  if (m_atBottom != atBottom) {
    m_atBottom = atBottom;
    Q_EMIT atBottomChanged();
  }
  context()->readStates()->setViewportState(m_openChannelId, atBottom);
  if (atBottom)
    updateReadState();
}

void ChannelTimeline::updateReadState() {
  ChannelMessages* messages = channel();
  if (!messages || messages->list()->isEmpty() || !m_atBottom || m_openChannelId.isEmpty())
    return;
  const QString newest = messages->list()->items().last().id;
  // Keeps repeated viewport reports from sending the same id twice, whether its request is still
  // running or already answered.
  if (m_inFlightId == newest || m_acknowledgedId == newest)
    return;
  // Set before the request starts, so a check made while it runs sees it. If m5 is in flight and
  // m6 arrives, the next check sends m6 and this then holds m6.
  m_inFlightId = newest;
  ++m_readRequests;
  const QString channelId = m_openChannelId;
  const quint64 generation = m_openGeneration;
  // Shared by success and failure. Clearing the in-flight id after a failure is what lets the same
  // message be sent again.
  auto finish = [this, newest, generation] {
    if (generation != m_openGeneration)
      return;
    // A request for a newer message may have started meanwhile; that one stays in flight.
    if (m_inFlightId == newest)
      m_inFlightId.reset();
    Q_EMIT readStateSent();
  };
  context()
      ->messageApi()
      ->updateReadState(channelId, newest)
      .then(
          this,
          [this, finish, generation](const ChannelReadState& state) {
            if (generation != m_openGeneration)
              return;
            context()->readStates()->applySnapshot(state);
            // Takes the id from the answer rather than the one sent, so the property shows what
            // the service recorded.
            m_acknowledgedId = state.lastReadMessageId;
            finish();
            // Messages may have arrived while the request ran. If m6 came after m5 was sent, the
            // list now ends in m6, the answer says m5, and m6 is sent, unless its own request is
            // already in flight.
            ChannelMessages* list = channel();
            if (m_atBottom && list && !list->list()->isEmpty() &&
                list->list()->items().last().id != m_acknowledgedId)
              updateReadState();
          },
          // Tried again at the next check with the same newest id.
          [finish](const ApiError&) { finish(); });
}

void ChannelTimeline::clearHighlight() {
  if (context())
    context()->messages()->setHighlightedMessageId(QString());
}

void ChannelTimeline::replyTo(const QString& messageId) {
  if (!context())
    return;
  // A message the store doesn't hold leaves the current reply target as it is.
  if (const Message* message = context()->messages()->message(m_channelId, messageId))
    context()->messages()->setReplyTarget(m_channelId, *message);
}

// The direction comes from the stored message: no pinnedAt means pin, otherwise unpin. A message
// with a request still running is skipped, so quick clicks can't send opposing requests; other
// messages can be toggled meanwhile.
void ChannelTimeline::togglePin(const QString& messageId) {
  if (!context() || m_pinBusy.contains(messageId))
    return;
  const Message* message = context()->messages()->message(m_channelId, messageId);
  if (!message)
    return;
  const bool pin = !message->pinnedAt.has_value();
  // Copied because the user may switch channels before the answer comes, and the answer must reach
  // the channel it was asked for.
  const QString channelId = m_channelId;
  m_pinBusy.append(messageId);
  Q_EMIT pinBusyChanged();
  auto call = pin ? context()->messageApi()->pin(channelId, messageId)
                  : context()->messageApi()->unpin(channelId, messageId);
  call.then(
      this,
      [this, channelId, messageId, pin](const std::optional<Message>& updated) {
        m_pinBusy.removeAll(messageId);
        Q_EMIT pinBusyChanged();
        MessageStore* store = context()->messages();
        // An answer may carry no message. The stored one is then looked up again, as it may have
        // changed or gone since the click, and a copy gets the local time as pinnedAt or has it
        // cleared.
        if (updated) {
          store->updateMessage(*updated);
        } else if (const Message* current = store->message(channelId, messageId)) {
          Message copy = *current;
          copy.pinnedAt = pin ? std::optional<QString>(nowIso()) : std::nullopt;
          store->updateMessage(copy);
        }
        Q_EMIT pinToggled();
        context()->toasts()->success(context()->localization()->translate(
            pin ? QStringLiteral("chat.pinned") : QStringLiteral("chat.unpinned")));
      },
      [this, messageId](const ApiError& error) {
        m_pinBusy.removeAll(messageId);
        Q_EMIT pinBusyChanged();
        context()->toasts()->error(
            resolveErrorMessage(context()->localization(), &error, QStringLiteral("chat.pinUpdateFailed")));
      });
}

void ChannelTimeline::deleteMessage(const QString& messageId) {
  if (!context())
    return;
  // The row is removed only on success, from the channel in which the delete was requested, even
  // if another one is selected by then.
  const QString channelId = m_channelId;
  // A failed delete leaves the row; the hub's delete event would remove it as well.
  context()
      ->messageApi()
      ->deleteMessage(channelId, messageId)
      .then(this, [this, channelId, messageId](const NoContent&) {
        context()->messages()->deleteMessage(channelId, messageId);
      });
}

void ChannelTimeline::setSaving(const QString& attachmentId, bool saving) {
  // Equal means there is nothing to change: clearing an id that isn't listed compares false with
  // false and returns without a signal.
  if (saving == m_saving.contains(attachmentId))
    return;
  if (saving)
    m_saving.append(attachmentId);
  else
    m_saving.removeAll(attachmentId);
  Q_EMIT savingChanged();
}

void ChannelTimeline::saveAttachment(const QString& messageId, const QString& attachmentId,
                                     const QString& fileName) {
  if (!context() || m_saving.contains(attachmentId))
    return;
  // Marked before the request starts, so a second click on the same attachment stops at the check
  // above. Both outcomes below clear the mark.
  setSaving(attachmentId, true);
  context()
      ->attachments()
      ->saveAttachment(m_channelId, messageId, attachmentId, fileName)
      .then(
          this,
          [this, attachmentId](const AttachmentSaveResult& result) {
            setSaving(attachmentId, false);
            // A cancelled save, or one that saved nothing, ends quietly with no toast. A save
            // without a path is announced as a started download, one with a path as a saved file.
            if (result.cancelled || !result.saved)
              return;
            context()->toasts()->success(context()->localization()->translate(
                result.path.isEmpty() ? QStringLiteral("chat.downloadStarted")
                                      : QStringLiteral("chat.fileSaved")));
          },
          [this, attachmentId](const ApiError& error) {
            setSaving(attachmentId, false);
            // The error's own message is preferred; a blank one, even if it holds only spaces,
            // gives way to the translated text.
            context()->toasts()->error(
                !error.message.trimmed().isEmpty()
                    ? error.message
                    : context()->localization()->translate(QStringLiteral("chat.fileSaveFailed")));
          });
}

void ChannelTimeline::requestAccessUrl(const QString& messageId, const QString& attachmentId) {
  if (!context())
    return;
  context()
      ->messageApi()
      ->getAttachmentAccessUrl(m_channelId, messageId, attachmentId)
      .then(
          this, [this, attachmentId](const QString& url) { Q_EMIT accessUrlReady(attachmentId, url); },
          [this, attachmentId](const ApiError&) { Q_EMIT accessUrlFailed(attachmentId); });
}

// Hands the address to the link guard instead of opening it here; an empty title is replaced by
// the address itself.
void ChannelTimeline::openLink(const QString& url, const QString& title) {
  if (context())
    context()->externalLinkGuard()->requestExternalLink(url, title.isEmpty() ? url : title);
}

} // namespace murmela
