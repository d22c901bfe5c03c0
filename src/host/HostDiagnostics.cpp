#include "HostDiagnostics.h"

#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/ServerApi.h"
#include "core/session/AuthStore.h"
#include "core/session/Session.h"
#include "core/state/HubStatusStore.h"
#include "core/state/MessageStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace murmela::host {

long peakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

namespace {

// The sign-in form's view model once the signed-out screen is up, else null.
QObject* signInViewModel(QQuickWindow& window) {
  for (QQuickItem* item : window.contentItem()->childItems()) {
    if (QObject* found = item->findChild<QObject*>(QStringLiteral("signInViewModel")))
      return found;
  }
  return nullptr;
}

// The channel view of a demo channel, opened on a message the way a notification opens it. The account,
// server, channel and message come from MURMELA_SCREENSHOT_USER, _PASSWORD, _SERVER, _CHANNEL and _JUMP
// (scripts/screenshot fills them in against a demo service).
std::function<bool()> prepareChannel(QQuickWindow& window, ClientContext* context) {
  const QString serverId = qEnvironmentVariable("MURMELA_SCREENSHOT_SERVER");
  const QString channelId = qEnvironmentVariable("MURMELA_SCREENSHOT_CHANNEL");
  const QString jumpId = qEnvironmentVariable("MURMELA_SCREENSHOT_JUMP");
  auto view = std::make_shared<QPointer<QQuickItem>>();
  static const auto failed = [](const ApiError& error) {
    std::fprintf(stderr, "[app] channel state: %s (%d)\n", qPrintable(error.message), error.status);
    QCoreApplication::exit(1);
  };
  auto shownFor = std::make_shared<QElapsedTimer>();
  const auto show = [&window, context, serverId, channelId, jumpId, view] {
    context->servers()->setActiveServer(serverId);
    if (!jumpId.isEmpty())
      context->messages()->queueJumpTarget({serverId, channelId, jumpId, QStringLiteral("notification")});
    QQuickItem* content = nullptr;
    for (QQuickItem* item : window.contentItem()->childItems()) {
      content = item->objectName() == QLatin1String("clientContent")
                    ? item
                    : item->findChild<QQuickItem*>(QStringLiteral("clientContent"));
      if (content)
        break;
    }
    if (!content) {
      std::fprintf(stderr, "[app] no client content to show the channel in\n");
      QCoreApplication::exit(1);
      return;
    }
    auto* component = new QQmlComponent(qmlEngine(content), content);
    component->setData("import QtQuick\nimport Murmela.Timeline\nChannelView { anchors.fill: parent; z: 10 }",
                       QUrl(QStringLiteral("qrc:/ScreenshotChannel.qml")));
    auto* item = qobject_cast<QQuickItem*>(
        component->createWithInitialProperties({{"serverId", serverId}, {"channelId", channelId}}));
    if (!item) {
      std::fprintf(stderr, "[app] %s\n", qPrintable(component->errorString()));
      QCoreApplication::exit(1);
      return;
    }
    item->setParent(content);
    item->setParentItem(content);
    *view = item;
  };
  context->authApi()
      ->login(qEnvironmentVariable("MURMELA_SCREENSHOT_USER"),
              qEnvironmentVariable("MURMELA_SCREENSHOT_PASSWORD"))
      .then(
          context,
          [context, serverId, show](const SignInResult& result) {
            context->session()->persistSession(result);
            context->serverApi()->getAll().then(
                context,
                [context, serverId, show](const QList<Server>& servers) {
                  context->servers()->setServers(servers);
                  context->serverStructure()->refreshServerStructure(serverId).then(
                      context, [show](const NoContent&) { show(); }, failed);
                },
                failed);
          },
          failed);
  // Ready once the jump has landed and images had a moment to arrive.
  return [view, shownFor, context, jumpId] {
    if (!*view || context->messages()->jumpLoading() ||
        (!jumpId.isEmpty() && context->messages()->highlightedMessageId() != jumpId))
      return false;
    if (!shownFor->isValid())
      shownFor->start();
    return shownFor->elapsed() > 1200;
  };
}

QObject* findInWindow(QQuickWindow& window, const QString& name) {
  for (QQuickItem* item : window.contentItem()->childItems()) {
    if (item->objectName() == name)
      return item;
    if (QObject* found = item->findChild<QObject*>(name))
      return found;
  }
  return nullptr;
}

// The workspace is interactive once its start has ended with the hub connected and a channel on stage.
bool workspaceInteractive(QQuickWindow& window, ClientContext* context) {
  QObject* session = findInWindow(window, QStringLiteral("workspaceSession"));
  return session && !session->property("loading").toBool() &&
         context->hubStatus()->status() == QLatin1String("connected") &&
         !context->servers()->activeTextChannelId().isEmpty();
}

// The signed-in workspace with the user's servers: signs in through the form with the account named in
// MURMELA_SCREENSHOT_USER and MURMELA_SCREENSHOT_PASSWORD, then waits for the start, the hub and the
// first server's channel and members.
std::function<bool()> workspaceState(QQuickWindow& window, ClientContext* context) {
  auto submitted = std::make_shared<bool>(false);
  return [&window, context, submitted] {
    if (!*submitted) {
      QObject* form = signInViewModel(window);
      if (!form)
        return false;
      form->setProperty("identifier", qEnvironmentVariable("MURMELA_SCREENSHOT_USER"));
      form->setProperty("password", qEnvironmentVariable("MURMELA_SCREENSHOT_PASSWORD"));
      QMetaObject::invokeMethod(form, "submit");
      *submitted = true;
      return false;
    }
    const ServerStore* servers = context->servers();
    return workspaceInteractive(window, context) && servers->hasMembers(servers->activeServerId());
  };
}

// The workspace with the sidebar's marks: the signed-in workspace (as above) on a service where others
// wrote and mentioned the user (scripts/screenshot prepares that), then the category named in
// MURMELA_SCREENSHOT_COLLAPSE collapsed and two people in the first voice channel's roster, one speaking
// and one muted and sharing the screen (voice rooms need a media server, which the screenshot has not).
std::function<bool()> sidebarState(QQuickWindow& window, ClientContext* context) {
  auto workspace = workspaceState(window, context);
  auto staged = std::make_shared<bool>(false);
  return [&window, context, workspace, staged] {
    if (!workspace())
      return false;
    const ServerStore* servers = context->servers();
    const QString serverId = servers->activeServerId();
    // Loaded views are reached through the item tree only.
    const std::function<QQuickItem*(QQuickItem*)> findSidebar = [&](QQuickItem* item) -> QQuickItem* {
      if (item->objectName() == QLatin1String("channelSidebar"))
        return item;
      for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findSidebar(child))
          return found;
      return nullptr;
    };
    QQuickItem* panel = findSidebar(window.contentItem());
    QObject* sidebar = panel ? panel->findChild<QObject*>(QStringLiteral("sidebarController")) : nullptr;
    if (!sidebar || servers->channels(serverId).isEmpty())
      return false;
    if (!*staged) {
      const QString collapse = qEnvironmentVariable("MURMELA_SCREENSHOT_COLLAPSE");
      for (const Category& category : servers->categories(serverId)) {
        if (category.name == collapse)
          QMetaObject::invokeMethod(sidebar, "toggleCategory", Q_ARG(QString, category.id));
      }
      QList<Member> others;
      for (const Member& member : servers->members(serverId)) {
        if (member.userId != context->authStore()->currentUserId().value_or(QString()))
          others.append(member);
      }
      for (const Channel& channel : servers->channels(serverId)) {
        if (channel.type != QLatin1String("voice"))
          continue;
        for (int i = 0; i < std::min<qsizetype>(2, others.size()); ++i) {
          VoiceParticipant person =
              VoiceParticipant::reported(others[i].userId, others[i].displayName, others[i].avatarUrl);
          person.isSpeaking = i == 0;
          person.isMuted = i == 1;
          person.isScreenSharing = i == 1;
          context->voiceRosters()->upsertChannelParticipant(channel.id, person);
        }
        break;
      }
      *staged = true;
    }
    return true;
  };
}

// Prepares a named state; the returned check tells when the state is ready to be captured.
std::optional<std::function<bool()>> prepareState(const QString& state, QQuickWindow& window,
                                                  ClientContext* context) {
  const auto always = [] { return true; };
  if (state.isEmpty() || state == QLatin1String("frame"))
    return always;
  if (state == QLatin1String("toasts") && context) {
    context->toasts()->success(QStringLiteral("Davet kabul edildi"));
    context->toasts()->error(QStringLiteral("Mesaj gönderilemedi. Tekrar deneyin."));
    context->toasts()->info(QStringLiteral("Bağlantı yeniden kuruldu"));
    return always;
  }
  if (state == QLatin1String("channel") && context)
    return prepareChannel(window, context);
  if (state == QLatin1String("login"))
    return [&window] { return signInViewModel(window) != nullptr; };
  if (state == QLatin1String("register")) {
    // The screen appears once the stored sign-in has been read; the agreements load after the switch.
    return [&window] {
      QObject* form = signInViewModel(window);
      if (!form)
        return false;
      if (form->property("mode").toString() != QLatin1String("register"))
        form->setProperty("mode", QStringLiteral("register"));
      return !form->property("legalLoading").toBool();
    };
  }
  if (state == QLatin1String("workspace") && context)
    return workspaceState(window, context);
  if (state == QLatin1String("sidebar") && context)
    return sidebarState(window, context);
  return std::nullopt;
}

} // namespace

bool installDiagnostics(QQuickWindow& window, ClientContext* context) {
  if (qEnvironmentVariableIsSet("MURMELA_EXIT_WHEN_WORKSPACE_READY") && context) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, context, poll] {
      if (!workspaceInteractive(window, context))
        return;
      poll->stop();
      std::printf("[app] workspace interactive; peak RSS %ld KiB\n", peakResidentKiB());
      std::fflush(stdout);
      QCoreApplication::exit(0);
    });
    poll->start(5);
  }
  if (qEnvironmentVariableIsSet("MURMELA_EXIT_AFTER_FIRST_FRAME")) {
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [] {
          std::printf("[app] first frame; peak RSS %ld KiB\n", peakResidentKiB());
          std::fflush(stdout);
          QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
  }
  const QString screenshot = qEnvironmentVariable("MURMELA_SCREENSHOT");
  if (screenshot.isEmpty())
    return true;
  const auto ready = prepareState(qEnvironmentVariable("MURMELA_SCREENSHOT_STATE"), window, context);
  if (!ready)
    return false;
  // A few frames after the state is ready let layouts and images settle before the capture.
  auto frames = std::make_shared<int>(0);
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&window, screenshot, frames, ready] {
    if (*frames == 0 && !(*ready)())
      return;
    if (++*frames != 3)
      return;
    QTimer::singleShot(0, &window, [&window, screenshot] {
      const bool saved = window.grabWindow().save(screenshot);
      std::fprintf(saved ? stdout : stderr, "[app] screenshot %s %s\n", saved ? "saved to" : "failed for",
                   qPrintable(screenshot));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  });
  // Offscreen windows draw only when asked.
  auto* ticker = new QTimer(&window);
  QObject::connect(ticker, &QTimer::timeout, &window, &QQuickWindow::update);
  ticker->start(50);
  return true;
}

} // namespace murmela::host
