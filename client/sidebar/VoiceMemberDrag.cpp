/*
 * Tracks a press on a person through to a drag between voice channels and the request that moves
 * them. press() checks the rules and records who and where from, move() turns the press into a
 * drag, hover() settles the target, and release() hands person and target to send(). Gesture and
 * request are tracked apart: reset() clears the first, setMoving() marks the second, so a request
 * outlives its gesture.
 */
#include "VoiceMemberDrag.h"

#include "VoicePersonRules.h"
#include "core/ClientContext.h"
#include "core/api/ApiError.h"
#include "core/api/ServerApi.h"
#include "core/session/AuthStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QLineF>
#include <QPointer>

namespace murmela {

VoiceMemberDrag::VoiceMemberDrag(QObject* parent) : ContextBound(parent) {}

void VoiceMemberDrag::contextAttached() {
  ServerStore* servers = context()->servers();
  // Member and role changes come with a server id; those of other servers cannot alter the answer
  // for this one and are dropped.
  const auto forServer = [this](const QString& serverId) {
    if (serverId == m_serverId)
      bumpRules();
  };
  connect(servers, &ServerStore::membersChanged, this, forServer);
  connect(servers, &ServerStore::rolesChanged, this, forServer);
  connect(servers, &ServerStore::serversChanged, this, &VoiceMemberDrag::bumpRules);
  connect(context()->authStore(), &AuthStore::userChanged, this, &VoiceMemberDrag::bumpRules);
  // canDrag() answers false until a context is attached, so an answer read before this point may
  // be out of date.
  bumpRules();
}

void VoiceMemberDrag::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  // The recorded person and channels belong to the previous server, so a gesture in progress is
  // dropped. The new id is already stored when stateChanged goes out.
  reset();
  Q_EMIT serverIdChanged();
  bumpRules();
}

void VoiceMemberDrag::setLayoutBusy(bool busy) {
  if (busy == m_layoutBusy)
    return;
  m_layoutBusy = busy;
  bumpRules();
}

QString VoiceMemberDrag::phaseName() const {
  switch (m_phase) {
  case Phase::Idle:
    return QStringLiteral("idle");
  case Phase::Pending:
    return QStringLiteral("pending");
  case Phase::Dragging:
    return QStringLiteral("dragging");
  }
  return {};
}

void VoiceMemberDrag::bumpRules() {
  ++m_rulesRevision;
  Q_EMIT rulesChanged();
}

bool VoiceMemberDrag::canDrag(const QString& userId) const {
  if (!context())
    return false;
  const ServerStore* servers = context()->servers();
  sidebar::VoiceDragContext c;
  c.server = servers->server(m_serverId);
  c.userId = context()->authStore()->currentUserId().value_or(QString());
  c.members = servers->members(m_serverId);
  c.roles = servers->roles(m_serverId);
  c.layoutBusy = m_layoutBusy;
  c.moveRunning = !m_movingUserId.isEmpty();
  return sidebar::mayDragVoicePerson(c, userId);
}

bool VoiceMemberDrag::press(const QString& userId, const QString& channelId, QPointF point) {
  // Resetting first means that a refused press also ends whatever gesture was left over.
  reset();
  if (channelId.isEmpty() || !canDrag(userId))
    return false;
  for (const Member& m : context()->servers()->members(m_serverId))
    if (m.userId == userId)
      m_label = sidebar::memberLabel(m);
  m_phase = Phase::Pending;
  m_userId = userId;
  m_sourceChannelId = channelId;
  m_start = point;
  Q_EMIT stateChanged();
  return true;
}

void VoiceMemberDrag::move(QPointF point, bool buttonDown) {
  if (m_phase == Phase::Idle)
    return;
  if (!buttonDown) {
    cancel();
    return;
  }
  if (m_phase == Phase::Pending) {
    // The distance is a straight line from the press point: from (10, 10), a move to (13, 14) is 5
    // px and stays pending, while (16, 10) is exactly 6 and starts the drag.
    if (QLineF(m_start, point).length() < startDistance)
      return;
    m_phase = Phase::Dragging;
    Q_EMIT stateChanged();
  }
  m_pointer = point;
  Q_EMIT pointerChanged();
}

void VoiceMemberDrag::hover(const QString& channelId) {
  if (m_phase != Phase::Dragging)
    return;
  // Stays empty for the source channel, a channel that is not voice or an id not in this server,
  // so leaving a valid row also withdraws the earlier target.
  QString target;
  if (!channelId.isEmpty() && channelId != m_sourceChannelId && context()) {
    for (const Channel& c : context()->servers()->channels(m_serverId))
      if (c.id == channelId && c.type == QLatin1String("voice"))
        target = channelId;
  }
  if (target == m_targetChannelId)
    return;
  m_targetChannelId = target;
  Q_EMIT stateChanged();
}

bool VoiceMemberDrag::release() {
  const bool wasDragging = m_phase == Phase::Dragging;
  // Copied out because reset() clears the members. A release while still pending gets an empty
  // target and sends nothing.
  const QString userId = m_userId;
  const QString target = wasDragging ? m_targetChannelId : QString();
  reset();
  // A move may have started from another gesture meanwhile; only one runs at a time.
  if (!target.isEmpty() && m_movingUserId.isEmpty())
    send(userId, target);
  return wasDragging;
}

void VoiceMemberDrag::cancel() {
  reset();
}

void VoiceMemberDrag::reset() {
  if (m_phase == Phase::Idle && m_userId.isEmpty())
    return;
  m_phase = Phase::Idle;
  m_userId.clear();
  m_label.clear();
  m_sourceChannelId.clear();
  m_targetChannelId.clear();
  Q_EMIT stateChanged();
}

void VoiceMemberDrag::setMoving(const QString& userId) {
  if (userId == m_movingUserId)
    return;
  m_movingUserId = userId;
  Q_EMIT movingChanged();
  bumpRules();
}

void VoiceMemberDrag::send(const QString& userId, const QString& channelId) {
  // Marked before the request goes out, so canDrag() refuses everyone while it runs. Both outcomes
  // clear the mark before moveFinished, so a handler of that signal finds no move running.
  setMoving(userId);
  const QString serverId = m_serverId;
  context()
      ->serverApi()
      ->moveMemberVoiceChannel(serverId, userId, channelId)
      .then(
          this,
          [this](const NoContent&) {
            setMoving({});
            Q_EMIT moveFinished(true);
          },
          [this](const ApiError& error) {
            qWarning() << "[sidebar] the member was not moved:" << error.status << error.code;
            context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                           QStringLiteral("moderation.moveMemberFailed")));
            setMoving({});
            Q_EMIT moveFinished(false);
          });
}

} // namespace murmela
