/*
 * Builds the client state that shows one channel for a screenshot. Its prepare step signs in,
 * loads the servers and the chosen server's structure, and only then creates the channel view. Its
 * ready test watches that view and the message store through shared pointers, because both
 * closures outlive the function that made them. A failed step ends the application with code 1.
 */
#include "ClientQueries.h"
#include "ScreenshotStates.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/ServerApi.h"
#include "core/session/Session.h"
#include "core/state/MessageStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

namespace murmela::diagnostics {

namespace {

// exit() only asks the event loop to stop and then returns, so callers must still leave their own
// function.
void fail(const char* what) {
  std::fprintf(stderr, "[app] %s\n", what);
  QCoreApplication::exit(1);
}

void failed(const ApiError& error) {
  std::fprintf(stderr, "[app] channel state: %s (%d)\n", qPrintable(error.message), error.status);
  QCoreApplication::exit(1);
}

// Puts a ChannelView over the client's content, above the workspace.
QQuickItem* showChannel(QQuickWindow& window, const ScreenshotSettings& settings) {
  auto* content = qobject_cast<QQuickItem*>(findInWindow(window, QStringLiteral("clientContent")));
  if (!content) {
    fail("no client content to show the channel in");
    return nullptr;
  }
  auto* component = new QQmlComponent(qmlEngine(content), content);
  component->setData("import QtQuick\nimport Murmela.Timeline\nChannelView { anchors.fill: parent; z: 10 }",
                     QUrl(QStringLiteral("qrc:/ScreenshotChannel.qml")));
  // Initial properties are set before the component completes, so the view has its ids from the
  // start.
  auto* item = qobject_cast<QQuickItem*>(component->createWithInitialProperties(
      {{"serverId", settings.serverId}, {"channelId", settings.channelId}}));
  if (!item) {
    fail(qPrintable(component->errorString()));
    return nullptr;
  }
  // The QObject parent owns the view and deletes it with the content; the visual parent makes it
  // appear in the scene. Both are needed.
  item->setParent(content);
  item->setParentItem(content);
  return item;
}

} // namespace

ClientState channelState(const ScreenshotSettings& settings, QQuickWindow& window) {
  // The view lives in the layer's content and goes with it on a reload.
  auto view = std::make_shared<QPointer<QQuickItem>>();
  auto shownFor = std::make_shared<QElapsedTimer>();
  const auto prepare = [&window, settings, view, shownFor](ClientContext* context) {
    // A reload runs this again, so the settling time must start afresh for the new view.
    shownFor->invalidate();
    const auto show = [&window, settings, view, context] {
      // The active server and the jump target are in place before the view is created.
      context->servers()->setActiveServer(settings.serverId);
      if (!settings.jumpMessageId.isEmpty())
        context->messages()->queueJumpTarget(
            {settings.serverId, settings.channelId, settings.jumpMessageId, QStringLiteral("notification")});
      *view = showChannel(window, settings);
    };
    // Every step answers only while its context lives, so a reload drops the rest of this chain.
    context->authApi()
        ->login(settings.user, settings.password)
        .then(
            context,
            [context, settings, show](const SignInResult& result) {
              context->session()->persistSession(result);
              context->serverApi()->getAll().then(
                  context,
                  [context, settings, show](const QList<Server>& servers) {
                    context->servers()->setServers(servers);
                    context->serverStructure()
                        ->refreshServerStructure(settings.serverId)
                        .then(
                            context, [show](const NoContent&) { show(); }, failed);
                  },
                  failed);
            },
            failed);
  };
  // Ready once the jump has landed and images had a moment to arrive.
  const QString jumpId = settings.jumpMessageId;
  const auto ready = [view, shownFor, jumpId](ClientContext* context) {
    // The view pointer is null until the sign-in chain ends, and again once a reload destroys the
    // view.
    if (!*view || context->messages()->jumpLoading() ||
        (!jumpId.isEmpty() && context->messages()->highlightedMessageId() != jumpId))
      return false;
    // The clock starts at the first poll where everything above holds. If that is at 3000 ms,
    // polls after about 4200 ms answer true, provided the conditions still hold then.
    if (!shownFor->isValid())
      shownFor->start();
    return shownFor->elapsed() > 1200;
  };
  return {prepare, ready};
}

} // namespace murmela::diagnostics
