/*
 * Handles joining, leaving, ringing and listing voice in server channels and conversations. A join
 * first checks access and that a media server is available, then records the user as present
 * through enterVoice, and last returns a signed token with the address to connect to. Media runs
 * on an external server when one is fully configured, otherwise on the built-in gateway, and the
 * address and token must both come from the same choice. Leaving relies on recorded presence
 * instead of current access.
 */
#include "Access.h"
#include "Conversations.h"
#include "Notifications.h"
#include "Routes.h"
#include "Social.h"
#include "Voice.h"
#include "core/Clock.h"
#include "http/ApiError.h"
#include "http/Router.h"
#include "hub/ChatHub.h"
#include "media/MediaGateway.h"

#include "voice/MediaToken.h"
#include <QUrl>

namespace murmela::service {

namespace {

// All three settings are required; with one of them missing, voice falls back to the built-in
// gateway.
bool externalMediaServer(const ServiceContext& ctx) {
  return !ctx.config.mediaUrl.isEmpty() && !ctx.config.mediaApiKey.isEmpty() &&
         !ctx.config.mediaApiSecret.isEmpty();
}

// Call this before enterVoice and grant. It keeps a user from being shown in a room they cannot
// connect to, and grant uses ctx.media without a check when no external server is set.
void requireMediaServer(const ServiceContext& ctx) {
  if (!externalMediaServer(ctx) && !ctx.media)
    throw ApiError(503, "voice.media_unavailable", "No media server is configured for voice.");
}

// Our gateway answers on this service's own origin.
QString gatewayUrl(const ServiceContext& ctx) {
  // Only the scheme changes, https to wss and anything else to ws; host, port and path stay as
  // they are in publicUrl.
  QUrl url(ctx.publicUrl);
  url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
  return url.toString();
}

QString displayNameOf(ServiceContext& ctx, const QString& userId) {
  return ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {userId}).toString();
}

// Expects the caller to have checked access and entered the user in the room already; it only
// turns the two rights into a token and a reply.
HttpResponse grant(ServiceContext& ctx, const QString& userId, const QString& scope, const QString& roomId,
                   bool canSpeak, bool canStream) {
  MediaGrant g;
  g.identity = userId;
  g.name = displayNameOf(ctx, userId);
  // The scope is part of the media room's name, so channel 42 ("channel-42") and conversation 42
  // ("conversation-42") stay separate rooms.
  g.room = scope + QLatin1Char('-') + roomId;
  if (canSpeak)
    g.publishSources << "microphone";
  if (canStream)
    g.publishSources << "camera"
                     << "screen_share"
                     << "screen_share_audio";
  // With neither right the list is empty and the user may join to listen only.
  g.canPublish = !g.publishSources.isEmpty();
  const bool external = externalMediaServer(ctx);
  const QString url = external ? ctx.config.mediaUrl : gatewayUrl(ctx);
  // The token is signed with the key and secret of the server that url points to, so both must
  // follow the same external flag.
  const QString token = external ? issueMediaToken(ctx.config.mediaApiKey, ctx.config.mediaApiSecret, g,
                                                   ctx.config.mediaTokenSeconds)
                                 : issueMediaToken(QString::fromLatin1(MediaGateway::apiKey),
                                                   ctx.media->tokenSecret(), g, ctx.config.mediaTokenSeconds);
  // The roster is read after the join was recorded, so the caller is among the participants.
  return HttpResponse::json(QJsonObject{{"url", url},
                                        {"token", token},
                                        {"participants", voiceParticipantsJson(ctx, scope, roomId)},
                                        {"canPublishMicrophone", canSpeak},
                                        {"canShareScreen", canStream}});
}

// Access is checked before the type, so someone who may not see a text channel gets "not found"
// and does not learn that it exists.
ChannelScope voiceChannel(ServiceContext& ctx, const HttpRequest& req) {
  ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId, "voice.channel_not_found");
  if (scope.channel["type"].toString() != QLatin1String("voice"))
    throw badRequest("voice.channel_type_invalid", "The selected channel is not a voice channel.");
  return scope;
}

HttpResponse joinChannel(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = voiceChannel(ctx, req);
  requireChannelPermission(scope, Permission::Connect, "voice.join_forbidden");
  const auto member =
      ctx.db.row("SELECT is_muted, timed_out_until FROM members WHERE server_id = ? AND user_id = ?",
                 {scope.server.serverId, req.userId});
  // Compares ISO times as text, which sorts by time only while both have the same form. Without a
  // timeout the value is an empty string, which is never greater, so the join goes on; a past
  // timeout needs no clearing.
  if (member->value("timed_out_until").toString() > nowIso())
    throw forbidden("voice.join_blocked_by_timeout",
                    "You cannot join voice because of a timeout restriction.");
  // Comes before enterVoice, so that a refusal leaves the user's present room and the roster
  // unchanged.
  requireMediaServer(ctx);
  // Our gateway holds a server-muted member's microphone back itself, and lets it through the moment the
  // mute is lifted, so the grant keeps the right. An external media server cannot be told of a mute:
  // there the right is withheld at join instead, and a change mid-call takes a rejoin.
  const bool mutedAtJoin = externalMediaServer(ctx) && member->value("is_muted").toBool();
  // A muted member with the Speak permission gets false with an external server and true with the
  // built-in gateway.
  const bool canSpeak = hasChannel(scope, Permission::Speak) && !mutedAtJoin;
  const bool canStream = hasChannel(scope, Permission::Stream);
  enterVoice(ctx, req.userId, "channel", scope.channelId, scope.server.serverId, req.sessionId);
  return grant(ctx, req.userId, "channel", scope.channelId, canSpeak, canStream);
}

HttpResponse leaveChannel(ServiceContext& ctx, HttpRequest& req) {
  // A leave must work even after the user lost access to the channel (kick, hidden channel).
  const auto p = ctx.voice.presenceOf(req.userId);
  // Only the room named in the path is left, so a late request for an old channel does not end a
  // call the user has since moved to. If the user is not in it but the channel exists, the answer
  // is still 204, which makes a repeated leave harmless.
  if (p && p->scope == QLatin1String("channel") && p->roomId == req.param("id"))
    leaveVoice(ctx, req.userId);
  else if (!ctx.db.exists("SELECT 1 FROM channels WHERE id = ?", {req.param("id")}))
    throw notFound("voice.channel_not_found", "Voice channel not found.");
  return HttpResponse::noContent();
}

// In a direct conversation a block in either direction stops calls.
Row callableConversation(ServiceContext& ctx, const HttpRequest& req) {
  // Membership comes first: someone outside the conversation gets "not found" and learns nothing
  // about blocks.
  const Row c = requireConversation(ctx, req.param("id"), req.userId, "voice.conversation_not_found");
  // Only direct conversations are checked; in a group, a block between two members does not stop
  // the call.
  if (c["type"].toString() == QLatin1String("direct"))
    for (const QString& other : conversationMemberIds(ctx.db, c["id"].toString()))
      if (other != req.userId && isBlockedEither(ctx.db, req.userId, other))
        throw forbidden("voice.conversation_call_blocked", "A call cannot be started for this conversation.");
  return c;
}

HttpResponse joinConversation(ServiceContext& ctx, HttpRequest& req) {
  const Row c = callableConversation(ctx, req);
  requireMediaServer(ctx);
  // A conversation belongs to no server, so the server id is empty. There are no channel
  // permissions to consult either, and each member may speak and stream.
  enterVoice(ctx, req.userId, "conversation", c["id"].toString(), {}, req.sessionId);
  return grant(ctx, req.userId, "conversation", c["id"].toString(), true, true);
}

HttpResponse leaveConversation(ServiceContext& ctx, HttpRequest& req) {
  // Presence is looked at before membership, so a user who has lost access to the conversation can
  // still leave its call. Membership matters only when there is no presence to end.
  const auto p = ctx.voice.presenceOf(req.userId);
  if (p && p->scope == QLatin1String("conversation") && p->roomId == req.param("id"))
    leaveVoice(ctx, req.userId);
  else
    requireConversation(ctx, req.param("id"), req.userId, "voice.conversation_not_found");
  return HttpResponse::noContent();
}

// Rings the other members without joining the caller to the call, and needs no media server to do
// so.
HttpResponse ping(ServiceContext& ctx, HttpRequest& req) {
  const Row c = callableConversation(ctx, req);
  const QString id = c["id"].toString();
  const QString actorName = displayNameOf(ctx, req.userId);
  for (const QString& userId : conversationMemberIds(ctx.db, id)) {
    // Skips the caller and those who have blocked the caller. This matters for groups, as a direct
    // conversation with a block in either direction was already refused above.
    if (userId == req.userId || hasBlocked(ctx.db, userId, req.userId))
      continue;
    // The title is worked out for each recipient, since conversationTitle depends on who is
    // looking.
    const QString title = conversationTitle(ctx, id, userId);
    ctx.hub.sendToUser(userId, "ConversationVoicePingReceived",
                       {{"conversationId", id},
                        {"actorUserId", req.userId},
                        {"actorDisplayName", actorName},
                        {"conversationName", title}});
    // Each recipient gets a notification besides the live event, with the conversation's title as
    // its body.
    NotificationDraft d;
    d.userId = userId;
    d.type = QStringLiteral("conversation_voice_ping");
    d.actorId = req.userId;
    d.title = QStringLiteral("%1 is calling you").arg(actorName);
    d.body = title;
    d.conversationId = id;
    createNotification(ctx, d);
  }
  return HttpResponse::noContent();
}

// Lists the occupied voice channels of a server that the caller is allowed to see, with who is in
// them. Empty channels do not appear.
HttpResponse serverVoiceState(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  QStringList order;
  // Reduces the presences to distinct rooms in the order they first appear: presences in B, A, B
  // give B, A.
  for (const VoicePresence& p : ctx.voice.inServer(scope.serverId))
    if (!order.contains(p.roomId))
      order.append(p.roomId);
  QJsonArray out;
  for (const QString& channelId : order) {
    const auto channel = ctx.db.row("SELECT * FROM channels WHERE id = ?", {channelId});
    // A channel hidden from the caller is skipped, so its participants are not revealed; the same
    // test drops a channel that has since been deleted.
    if (!channel || !channelPermissions(ctx.db, scope, *channel).has(Permission::ViewChannel))
      continue;
    out.append(QJsonObject{{"channelId", channelId},
                           {"participants", voiceParticipantsJson(ctx, "channel", channelId)}});
  }
  return HttpResponse::json(out);
}

} // namespace

void registerVoiceRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // fn is captured by value because the parameter is gone once route returns, while the handler
  // runs later. ctx is held by reference and must outlive the router.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("POST", "/api/channels/{id}/voice/join", joinChannel);
  route("POST", "/api/channels/{id}/voice/leave", leaveChannel);
  route("POST", "/api/conversations/{id}/voice/join", joinConversation);
  route("POST", "/api/conversations/{id}/voice/leave", leaveConversation);
  route("POST", "/api/conversations/{id}/voice/ping", ping);
  router.add("GET", "/api/conversations/{id}/voice/participants", A::Authenticated, [&ctx](HttpRequest& r) {
    // Throws for non-members, so the roster is built only for people in the conversation.
    const Row c = requireConversation(ctx, r.param("id"), r.userId, "voice.conversation_not_found");
    return HttpResponse::json(voiceParticipantsJson(ctx, "conversation", c["id"].toString()));
  });
  route("GET", "/api/servers/{id}/voice-state", serverVoiceState);
}

} // namespace murmela::service
