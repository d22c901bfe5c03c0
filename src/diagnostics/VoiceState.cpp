// The voice states: "voice-joined", the user in the first voice channel of the open server, with a second
// demo user in the room who talks (a steady tone through the media server) while the user's own microphone
// is off (the screenshot's session has no sound devices); "voice-room", the same on the channel's stage;
// "voice-room-idle", the stage of that channel without joining it; "dock", joined and deafened;
// "dock-presence", the dock's presence menu open.
#include "ScreenshotStates.h"

#include "ClientQueries.h"

#include "core/ClientContext.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceStore.h"
#include "shell/Navigation.h"
#include "voice/engine/EngineMediaRoom.h"
#include "voice/engine/LiveKitEngine.h"
#include "voice/session/VoiceService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace murmela::diagnostics {

namespace {

// A second participant that joins over the service's API and sends a tone.
class Talker : public QObject {
public:
  // The constructor starts a chain that runs by itself: login, then the join request with the
  // login's token, then the room connection with the url and token from the join's answer. Once
  // connected the room publishes a microphone, and once that is published the timer starts the
  // tone. The signals are connected before the first request, so no step can be missed.
  Talker(const QUrl& service, const QString& user, const QString& password, const QString& channelId) :
      m_room(voice::LiveKitEngine::shared(), this) {
    // One tick per 10 ms matches the length of the frame built in feed(), so the tone is supplied
    // at about the speed at which it is played.
    m_feed.setInterval(10);
    connect(&m_feed, &QTimer::timeout, this, [this] { feed(); });
    connect(&m_room, &voice::MediaRoom::connected, this, [this] { m_room.publishMicrophone(); });
    connect(&m_room, &voice::MediaRoom::localTrackPublished, this, [this] { m_feed.start(); });
    post(service, QStringLiteral("/api/auth/login"), {{"identifier", user}, {"password", password}}, {},
         [this, service, channelId](const QJsonObject& login) {
           post(service, QStringLiteral("/api/channels/%1/voice/join").arg(channelId), {},
                login.value(QLatin1String("accessToken")).toString(), [this](const QJsonObject& grant) {
                  m_room.connect(grant.value(QLatin1String("url")).toString(),
                                 grant.value(QLatin1String("token")).toString());
                });
         });
  }

private:
  // Posts JSON and calls done only on success. A failed request logs a warning and ends the chain
  // there, so the later steps do not run.
  void post(const QUrl& service, const QString& path, const QJsonObject& body, const QString& token,
            std::function<void(const QJsonObject&)> done) {
    // The paths begin with a slash, so they replace whatever path the service URL has instead of
    // being appended to it.
    QNetworkRequest request(service.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The login is sent without a token; the join request carries the one the login returned.
    if (!token.isEmpty())
      request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = m_network.post(request, QJsonDocument(body).toJson());
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
      // The reply is still emitting its signal here, so it is deleted later from the event loop,
      // after its data has been read.
      reply->deleteLater();
      if (reply->error() == QNetworkReply::NoError)
        done(QJsonDocument::fromJson(reply->readAll()).object());
      else
        qWarning("[app] the screenshot's second voice user could not join: %s",
                 qPrintable(reply->errorString()));
    });
  }

  void feed() {
    voice::AudioFrame frame;
    frame.samples.resize(voice::AudioFrame::kSamplesPer10Ms);
    for (int16_t& s : frame.samples) {
      // The peak of 9000 is a little over a quarter of the 16-bit maximum of 32767, so the tone
      // cannot clip.
      s = int16_t(9000 * std::sin(m_phase));
      // The phase carries over from frame to frame. At 220 Hz a 10 ms frame holds 2.2 waves and
      // ends in the middle of one; starting again at zero would put a click into each frame.
      // Wrapping at a full turn keeps the number small and therefore precise.
      m_phase = std::fmod(m_phase + 2 * std::numbers::pi * 220 / voice::AudioFrame::kSampleRate,
                          2 * std::numbers::pi);
    }
    m_room.pushMicrophoneFrame(frame);
  }

  QNetworkAccessManager m_network;
  // Declared before the timer and so destroyed after it: feed() cannot be called on a room that is
  // already gone.
  voice::EngineMediaRoom m_room;
  QTimer m_feed;
  double m_phase = 0;
};

} // namespace

namespace {

// Gives an empty id when the active server has no voice channel or its channels are not there yet.
QString firstVoiceChannel(ClientContext* context) {
  const QString serverId = context->servers()->activeServerId();
  for (const Channel& channel : context->servers()->channels(serverId)) {
    if (channel.type == QLatin1String("voice"))
      return channel.id;
  }
  return {};
}

bool roomSettled(ClientContext* context) {
  const VoiceStore* voice = context->voice();
  // Two participants are the user and the second demo user; with fewer, the latter has not arrived
  // yet.
  if (voice->connecting() || voice->activeChannelId().isEmpty() || voice->participantCount() < 2)
    return false;
  bool someoneSpeaks = false;
  // A participant who is marked as speaking but muted does not count, so the tone must really have
  // been noticed in the room.
  for (const VoiceParticipant& p : voice->participants())
    someoneSpeaks = someoneSpeaks || (p.isSpeaking && !p.isMuted);
  // The join's notices have left by then.
  return someoneSpeaks && voice->isMuted() && context->toasts()->toasts().isEmpty();
}

} // namespace

// The first pass with a ready workspace acts, by joining, opening the stage or clicking the
// button; later passes only look at the outcome, apart from the deafening for "dock". The three
// joined states share the same wait in roomSettled.
ClientState voiceState(const QString& name, const ScreenshotSettings& settings, QQuickWindow& window) {
  const ClientState workspace = workspaceState(settings, window);
  auto joinedIn = std::make_shared<QPointer<ClientContext>>();
  const QString password = settings.password;
  return {workspace.prepare, [workspace, joinedIn, password, name, &window](ClientContext* context) {
            if (!workspace.ready(context))
              return false;
            const QString channelId = firstVoiceChannel(context);
            if (joinedIn->data() != context) {
              *joinedIn = context;
              if (name == QLatin1String("dock-presence")) {
                QQuickItem* button = findItemInWindow(window, QStringLiteral("presenceButton"));
                return button && QMetaObject::invokeMethod(button, "clicked");
              }
              // Returns before the join and before the second user is created, so the stage shows
              // the channel without the user in it.
              if (name == QLatin1String("voice-room-idle")) {
                // On the voice channel's stage without joining it.
                context->servers()->setActiveChannel(channelId);
                return false;
              }
              if (name == QLatin1String("voice-room"))
                Navigation::of(context)->selectChannel(channelId); // opens the stage and joins
              else
                voice::VoiceService::of(context)->joinVoiceChannel(channelId);
              // Reached only by the states that join. The second user signs in with the same
              // password as the first, so both demo accounts must share it.
              new Talker(context->serviceBaseUrl(), QStringLiteral("bruno"), password, channelId);
              return false;
            }
            if (name == QLatin1String("dock-presence")) {
              QQuickItem* menu = findItemInWindow(window, QStringLiteral("presence-online"));
              return menu && menu->isVisible();
            }
            // Placed before the wait for the room, which could not end here because the user never
            // joins.
            if (name == QLatin1String("voice-room-idle")) {
              QQuickItem* view = findItemInWindow(window, QStringLiteral("voiceRoomView"));
              return view && view->isVisible();
            }
            if (!roomSettled(context))
              return false;
            // Deafened only after the room has settled, and only if not deafened yet, because the
            // call toggles and a second one would undo the first.
            if (name == QLatin1String("dock") && !context->voice()->isDeafened())
              voice::VoiceService::of(context)->toggleDeafen();
            return name != QLatin1String("dock") || context->voice()->isDeafened();
          }};
}

namespace {

// The line of the first person in the sidebar's voice lists who is not the user.
QQuickItem* otherVoicePerson(QQuickItem* item, const QString& ownId) {
  // An empty own id excludes no one with a real id, so the first person's line would be taken. The
  // search goes depth first, which gives the first match in the order of the item tree.
  if (item->objectName().startsWith(QLatin1String("voicePerson-")) &&
      item->property("userId").toString() != ownId)
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = otherVoicePerson(child, ownId))
      return found;
  return nullptr;
}

} // namespace

ClientState voiceMemberMenuState(const ScreenshotSettings& settings, QQuickWindow& window) {
  // Built on the joined state because the menu needs a second person in the room, and that state
  // is ready only when one is speaking.
  const ClientState joined = voiceState(QStringLiteral("voice-joined"), settings, window);
  return {joined.prepare, [joined, &window](ClientContext* context) {
            if (!joined.ready(context))
              return false;
            QQuickItem* sidebar = findItemInWindow(window, QStringLiteral("channelSidebar"));
            auto* menu = sidebar ? sidebar->findChild<QObject*>(QStringLiteral("voiceMemberMenu")) : nullptr;
            if (!menu)
              return false;
            // The menu passes through three conditions over several passes: closed, visible while
            // still opening, and opened. Only the last one is ready to be shown.
            if (menu->property("opened").toBool())
              return true;
            // Already on its way, so it is left alone; opening it again at this point could
            // disturb it.
            if (menu->property("visible").toBool())
              return false;
            // The user's own id is read from this object so that the user's own line can be
            // skipped.
            QObject* people = sidebar->findChild<QObject*>(QStringLiteral("voicePeople"));
            QQuickItem* person =
                otherVoicePerson(sidebar, people ? people->property("currentUserId").toString() : QString());
            if (!person)
              return false;
            // As a secondary click in the middle of the person's line would.
            QVariant description;
            // The person's line describes itself, and the answer goes to the menu unchanged, so
            // the two QML functions must agree on its form.
            QMetaObject::invokeMethod(person, "describe", Q_RETURN_ARG(QVariant, description));
            QMetaObject::invokeMethod(sidebar, "openVoiceMenu", Q_ARG(QVariant, description),
                                      Q_ARG(QVariant, QVariant::fromValue<QObject*>(person)),
                                      Q_ARG(QVariant, person->width() / 2),
                                      Q_ARG(QVariant, person->height() / 2));
            return false;
          }};
}

} // namespace murmela::diagnostics
