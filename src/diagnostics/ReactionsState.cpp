/*
 * Prepares the pictures of reactions and polls by steering the lounge's general channel step by
 * step until the wanted message is visible. Each pass performs at most the next missing step, such
 * as selecting the channel, scrolling to the row or opening the picker, and answers false so that
 * the following pass sees the result. The message id found in the store links the steps, since the
 * row's object name is derived from it.
 */
#include "ClientQueries.h"
#include "ScreenshotStates.h"
#include "core/ClientContext.h"
#include "core/state/MessageStore.h"
#include "core/state/ServerStore.h"
#include "shell/Navigation.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace murmela::diagnostics {

namespace {

// The lounge's #general on stage with its history in; the id of the message whose content starts so,
// else empty while on its way.
QString showGeneral(ClientContext* context, const QString& contentStart) {
  ServerStore* servers = context->servers();
  QString general;
  // The loop does not stop at a match, so of several channels with this name the last one counts.
  for (const Channel& c : servers->channels(servers->activeServerId()))
    if (c.name == QLatin1String("general"))
      general = c.id;
  if (general.isEmpty())
    return {};
  if (servers->activeTextChannelId() != general) {
    // The selection ends this pass; messages are looked up only once the store reports this
    // channel as the active one.
    Navigation::of(context)->selectChannel(general);
    return {};
  }
  // A poll is recognised by its question, because the searched text need not be in the message's
  // content. The test of m.poll has to come first, as the question is read through it.
  for (const Message& m : context->messages()->messages(general))
    if (m.content.startsWith(contentStart) || (m.poll && m.poll->question.startsWith(contentStart)))
      return m.id;
  return {};
}

// Searches depth first, testing the item itself before its children. A null item comes back as
// null, so callers can pass a row that was not found.
QQuickItem* itemBelow(QQuickItem* item, const QString& name) {
  if (!item || item->objectName() == name)
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = itemBelow(child, name))
      return found;
  return nullptr;
}

// The message's row once it is on screen; until then the stream is scrolled to it.
QQuickItem* rowOnScreen(QQuickWindow& window, ClientContext* context, const QString& messageId) {
  QQuickItem* list = findItemInWindow(window, QStringLiteral("messageList"));
  if (!list)
    return nullptr;
  if (QQuickItem* row = findItemInWindow(window, QStringLiteral("messageRow:") + messageId)) {
    // The row must lie wholly inside the list. In a list 600 high, a row of height 60 passes from
    // y 0 to y 540; at y 560 its end would be at 620, so the list is scrolled instead.
    const qreal y = row->mapToItem(list, QPointF(0, 0)).y();
    if (y >= 0 && y + row->height() <= list->height())
      return row;
  }
  const QList<Message> messages = context->messages()->messages(context->servers()->activeTextChannelId());
  // The position in the store's list is handed to the view as its row index, which relies on both
  // keeping the same order.
  for (int i = 0; i < messages.size(); ++i)
    if (messages.at(i).id == messageId)
      QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1)); // centred
  return nullptr;
}

// Accepts a null row, which itemBelow passes through, so the caller needs just one null check on
// the result.
QObject* trayViewModel(QQuickItem* row) {
  QQuickItem* tray = itemBelow(row, QStringLiteral("reactionTray"));
  return tray ? tray->property("viewModel").value<QObject*>() : nullptr;
}

} // namespace

ClientState reactionsState(const QString& name, const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  // Opened once per client layer: a reload builds a new workspace page.
  auto openedIn = std::make_shared<QPointer<ClientContext>>();
  return {{}, [&window, workspace, openedIn, name](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            // The poll picture opens nothing, so it returns before the once-per-layer step below.
            if (name == QLatin1String("poll")) {
              const QString open = showGeneral(context, QStringLiteral("Which game"));
              const QString closed = showGeneral(context, QStringLiteral("Snacks"));
              // Scrolling starts once both polls are in the store. The open poll's row is the one
              // brought fully into view; for the closed one an existing row item is enough.
              QQuickItem* row =
                  open.isEmpty() || closed.isEmpty() ? nullptr : rowOnScreen(window, context, open);
              return row && findItemInWindow(window, QStringLiteral("messageRow:") + closed) &&
                     itemBelow(row, QStringLiteral("pollCard"));
            }
            const QString id = showGeneral(context, QStringLiteral("Who's up"));
            QQuickItem* row = id.isEmpty() ? nullptr : rowOnScreen(window, context, id);
            QObject* tray = trayViewModel(row);
            if (!tray)
              return false;
            if (openedIn->data() != context) {
              if (name == QLatin1String("reactions"))
                QMetaObject::invokeMethod(row, "openPicker");
              else
                QMetaObject::invokeMethod(tray, "openDetails", Q_ARG(QString, QStringLiteral("🎉")));
              *openedIn = context;
              return false;
            }
            // The picker counts as drawn when this emoji's item exists and the custom emoji are no
            // longer loading.
            if (name == QLatin1String("reactions"))
              return findItemInWindow(window, QStringLiteral("pickEmoji:47")) &&
                     !tray->property("customLoading").toBool();
            return !tray->property("detailsLoading").toBool() &&
                   !tray->property("detailUsers").toList().isEmpty();
          }};
}

} // namespace murmela::diagnostics
