/*
 * Turns a state name into a pair of functions: an optional preparation and a readiness check that
 * is asked until it answers true. Signed-in states wrap the check of workspaceState, which fills
 * in the sign-in form, and add their own steps after it. What was already done is remembered in
 * shared QPointers captured by the checks, so copies of a state agree on it and the memory clears
 * itself when the object it points to is destroyed. The window is captured by reference and must
 * outlive the states.
 */
#include "ScreenshotStates.h"

#include "ClientQueries.h"
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <memory>

namespace murmela::diagnostics {

namespace {

// For states with nothing to wait for; they are ready the first time they are asked.
bool always(ClientContext*) {
  return true;
}

// The sidebar's marks: the named category collapsed and two people in the first voice channel's roster,
// one speaking and one muted and sharing the screen (voice rooms need a media server, which the
// screenshot has not).
void stageSidebarMarks(QObject* sidebar, ClientContext* context, const QString& collapse) {
  // Must run once per layer, because the category is toggled rather than set: a second run would
  // expand it again.
  const ServerStore* servers = context->servers();
  const QString serverId = servers->activeServerId();
  for (const Category& category : servers->categories(serverId)) {
    if (category.name == collapse)
      QMetaObject::invokeMethod(sidebar, "toggleCategory", Q_ARG(QString, category.id));
  }
  QList<Member> others;
  for (const Member& member : servers->members(serverId)) {
    // Without a signed-in user the comparison is against an empty id, so nobody with a real id is
    // left out.
    if (member.userId != context->authStore()->currentUserId().value_or(QString()))
      others.append(member);
  }
  for (const Channel& channel : servers->channels(serverId)) {
    if (channel.type != QLatin1String("voice"))
      continue;
    // The explicit type gives both arguments of std::min the same type. With one other member only
    // the speaking person is added, with none the roster stays as it is.
    for (int i = 0; i < std::min<qsizetype>(2, others.size()); ++i) {
      VoiceParticipant person =
          VoiceParticipant::reported(others[i].userId, others[i].displayName, others[i].avatarUrl);
      person.isSpeaking = i == 0;
      person.isMuted = i == 1;
      person.isScreenSharing = i == 1;
      context->voiceRosters()->upsertChannelParticipant(channel.id, person);
    }
    // Only the first voice channel gets people; later ones keep their rosters.
    break;
  }
}

// The workspace (below) on a service where others wrote and mentioned the user (scripts/screenshot
// prepares that), with the sidebar's marks.
ClientState sidebarState(const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  // Staged once per client layer: a reload builds new stores without the marks.
  auto stagedIn = std::make_shared<QPointer<QObject>>();
  // Copied because the check runs after this function has returned, when the settings reference
  // may no longer be valid.
  const QString collapse = settings.collapseCategory;
  return {workspace.prepare, [&window, workspace, stagedIn, collapse](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            QQuickItem* panel = findItemInWindow(window, QStringLiteral("channelSidebar"));
            QObject* sidebar =
                panel ? panel->findChild<QObject*>(QStringLiteral("sidebarViewModel")) : nullptr;
            // The marks are staged a single time, so the channels have to be there first. With an
            // empty list no roster would be filled, and the layer would still be recorded as
            // staged.
            if (!sidebar || context->servers()->channels(context->servers()->activeServerId()).isEmpty())
              return false;
            if (stagedIn->data() != context) {
              stageSidebarMarks(sidebar, context, collapse);
              *stagedIn = context;
            }
            return true;
          }};
}

// The shared controls' gallery over the client, once per client layer: built in the layer's own engine so
// that it draws with the same theme and icons.
ClientState controlsState(QQuickWindow& window) {
  auto shownIn = std::make_shared<QPointer<QQuickItem>>();
  return {{}, [&window, shownIn](ClientContext*) {
            // The gallery exists from an earlier pass, so this one asks it to show its focus
            // marks. If the call fails, the variant stays invalid and converts to false, and the
            // next pass asks again.
            if (*shownIn) {
              QVariant focused;
              QMetaObject::invokeMethod(shownIn->data(), "showFocus", Q_RETURN_ARG(QVariant, focused));
              return focused.toBool();
            }
            QQuickItem* content = window.contentItem();
            const QList<QQuickItem*> layers = content->childItems();
            // The window's first child item stands for the client layer. Without one there is no
            // engine to build in, and the check waits.
            QQmlEngine* engine = layers.isEmpty() ? nullptr : qmlEngine(layers.constFirst());
            if (!engine)
              return false;
            QQmlComponent component(engine);
            // The URL is not loaded; it names the inline source in error messages and serves as
            // the base for relative paths.
            component.setData(
                "import QtQuick\nimport Murmela.Controls\nControlsGallery { anchors.fill: parent; z: 1000 }",
                QUrl(QStringLiteral("qrc:/diagnostics/ControlsState.qml")));
            auto* gallery = qobject_cast<QQuickItem*>(component.create(qmlContext(layers.constFirst())));
            if (!gallery) {
              // shownIn stays empty here, so the next pass tries again and warns again if the
              // error remains.
              qWarning("[app] the controls gallery did not load: %s", qPrintable(component.errorString()));
              return false;
            }
            // The two parents do different jobs: the parent item puts the gallery into the
            // window's scene, above the layer through its z value, while the QObject parent owns
            // it. When a reload destroys the layer, the gallery goes with it, shownIn turns null,
            // and a new gallery is built in the new engine.
            gallery->setParentItem(content);
            gallery->setParent(layers.constFirst());
            *shownIn = gallery;
            return false; // drawn on the next pass
          }};
}

} // namespace

// The values are matched to the fields by position. All fields are strings, so a changed order in
// the struct would still compile and put, say, the channel into the server's place. Unset
// variables give empty strings.
ScreenshotSettings ScreenshotSettings::fromEnvironment() {
  return {
      qEnvironmentVariable("MURMELA_SCREENSHOT_USER"),   qEnvironmentVariable("MURMELA_SCREENSHOT_PASSWORD"),
      qEnvironmentVariable("MURMELA_SCREENSHOT_SERVER"), qEnvironmentVariable("MURMELA_SCREENSHOT_CHANNEL"),
      qEnvironmentVariable("MURMELA_SCREENSHOT_JUMP"),   qEnvironmentVariable("MURMELA_SCREENSHOT_COLLAPSE")};
}

ClientState workspaceState(const ScreenshotSettings& settings, QQuickWindow& window) {
  // Each sign-in form is filled once; a reload that signs out shows a new one.
  auto submitted = std::make_shared<QPointer<QObject>>();
  // User and password are copied into the check, which outlives the settings reference.
  const QString user = settings.user;
  const QString password = settings.password;
  return {{}, [&window, submitted, user, password](ClientContext* context) {
            // The same form is not submitted twice while its request is running. Once the form is
            // destroyed the pointer is null, so a later form differs from it and is filled in
            // again.
            if (QObject* form = signInViewModel(window); form && form != *submitted) {
              form->setProperty("identifier", user);
              form->setProperty("password", password);
              QMetaObject::invokeMethod(form, "submit");
              *submitted = form;
              return false;
            }
            const ServerStore* servers = context->servers();
            // Members are checked for the active server separately, so states built on this one
            // can read them at once.
            return workspaceInteractive(window, context) && servers->hasMembers(servers->activeServerId());
          }};
}

std::optional<ClientState> screenshotState(const QString& name, const ScreenshotSettings& settings,
                                           QQuickWindow& window) {
  // An empty name means the plain frame, so running without a state name is valid and differs from
  // an unknown name, which gives nullopt at the end.
  if (name.isEmpty() || name == QLatin1String("frame"))
    return ClientState{{}, always};
  if (name == QLatin1String("toasts")) {
    // The toasts are raised in the preparation, not in the check, so repeated questions do not add
    // more of them.
    return ClientState{[](ClientContext* context) {
                         context->toasts()->success(QStringLiteral("Davet kabul edildi"));
                         context->toasts()->error(QStringLiteral("Mesaj gönderilemedi. Tekrar deneyin."));
                         context->toasts()->info(QStringLiteral("Bağlantı yeniden kuruldu"));
                       },
                       always};
  }
  if (name == QLatin1String("channel"))
    return channelState(settings, window);
  if (name == QLatin1String("login"))
    return ClientState{{}, [&window](ClientContext*) { return signInViewModel(window) != nullptr; }};
  if (name == QLatin1String("register")) {
    // The screen appears once the stored sign-in has been read; the agreements load after the switch.
    return ClientState{{}, [&window](ClientContext*) {
                         QObject* form = signInViewModel(window);
                         if (!form)
                           return false;
                         // Set only when it differs, so that asking again does not switch the mode
                         // a second time while the agreements load.
                         if (form->property("mode").toString() != QLatin1String("register"))
                           form->setProperty("mode", QStringLiteral("register"));
                         return !form->property("legalLoading").toBool();
                       }};
  }
  if (name == QLatin1String("workspace"))
    return workspaceState(settings, window);
  if (name == QLatin1String("sidebar"))
    return sidebarState(settings, window);
  if (name == QLatin1String("controls"))
    return controlsState(window);
  // These names share one function, which tells them apart itself. The voice member menu is built
  // on top of one of them and is handled separately below.
  static const QStringList voiceStates{"voice-joined", "voice-room", "voice-room-idle", "dock",
                                       "dock-presence"};
  if (voiceStates.contains(name))
    return voiceState(name, settings, window);
  // Nine is the length of "settings-", so "settings-audio" passes on "audio" as the tab.
  if (name.startsWith(QLatin1String("settings-")))
    return settingsDialogState(settings, window, name.mid(9));
  if (name == QLatin1String("group-picker"))
    return groupPickerState(settings, window);
  if (name == QLatin1String("voice-member-menu"))
    return voiceMemberMenuState(settings, window);
  if (name == QLatin1String("group-rename"))
    return groupRenameState(settings, window);
  if (name == QLatin1String("home"))
    return homeState(settings, window);
  if (name == QLatin1String("home-empty"))
    return homeEmptyState(settings, window);
  if (name == QLatin1String("reactions") || name == QLatin1String("reaction-details") ||
      name == QLatin1String("poll"))
    return reactionsState(name, settings, window);
  if (name == QLatin1String("members"))
    return membersState(settings, window);
  if (name == QLatin1String("notifications"))
    return notificationsState(settings, window);
  return std::nullopt;
}

} // namespace murmela::diagnostics
