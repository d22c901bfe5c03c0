/*
 * Runs a bot command that a user picked from a list and typed into a channel. execute checks the
 * user, the chosen command, the typed text and the bot's access in that order, then records the
 * interaction and lets runBuiltIn answer at once if the command is built in. parseArguments turns
 * the text into an object of strings keyed by option name, which is both stored and passed to
 * runBuiltIn.
 */
#include "MessageWrite.h"
#include "Routes.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("messages.request_invalid");

// The option name goes into the error's meta only when one is given, so a client can point at the
// value that failed.
ApiError validation(const QString& message, const QString& option = {}) {
  QJsonObject meta;
  if (!option.isEmpty())
    meta.insert("option", option);
  return badRequest("messages.command_validation_failed", message, meta);
}

// "/name a b c" against the options in order; the last option takes the rest of the text.
QJsonObject parseArguments(const QString& rest, const QJsonArray& options) {
  // Splitting on runs of whitespace loses the original spacing. With options user and reason, "bob
  // was   rude" gives user "bob" and reason "was rude".
  QStringList words = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QJsonObject out;
  for (int i = 0; i < options.size(); ++i) {
    const QJsonObject option = options.at(i).toObject();
    const QString name = option.value("name").toString();
    if (words.isEmpty()) {
      if (option.value("required").toBool())
        throw validation(QStringLiteral("The option '%1' is required.").arg(name), name);
      // A missing optional value is left out of the result rather than stored empty; runBuiltIn
      // relies on this when it asks args.contains.
      continue;
    }
    out.insert(name, i == options.size() - 1 ? words.join(QLatin1Char(' ')) : words.takeFirst());
    if (i == options.size() - 1)
      words.clear();
  }
  // The last option takes whatever is left, so words can remain here only for a command that has
  // no options.
  if (!words.isEmpty())
    throw validation(QStringLiteral("This command takes no more values."));
  return out;
}

// Commands the service answers itself in the name of their bot; others wait for their bot.
void runBuiltIn(ServiceContext& ctx, const ChannelScope& botScope, const QString& botId, const QString& name,
                const QJsonObject& args, const QString& userDisplayName) {
  // The name must arrive in lower case, as execute passes it.
  if (name != QLatin1String("roll"))
    return;
  bool ok = true;
  // Values are strings, hence toString before toInt. Text such as "six" clears ok and is refused
  // together with numbers out of range.
  const int sides = args.contains("sides") ? args.value("sides").toString().toInt(&ok) : 6;
  if (!ok || sides < 2 || sides > 1000)
    throw validation(QStringLiteral("Choose between 2 and 1000 sides."), QStringLiteral("sides"));
  NewMessage m;
  // The upper bound of bounded() is exclusive, so sides + 1 makes the highest face possible: 6
  // sides give 1 to 6.
  m.content = QStringLiteral("🎲 %1 rolled %2 (1-%3)")
                  .arg(userDisplayName)
                  .arg(QRandomGenerator::global()->bounded(1, sides + 1))
                  .arg(sides);
  postMessage(ctx, botScope, botId, m);
}

HttpResponse execute(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  requireCanSend(ctx, scope, req.userId);
  const JsonBody body(req, kInvalid);
  const QString commandId = body.optionalString("commandId").value_or(QString()).trimmed();
  if (commandId.isEmpty())
    throw badRequest("messages.command_selection_required", "Choose a command from the list.");
  const auto command = ctx.db.row("SELECT * FROM bot_commands WHERE id = ? AND server_id = ?",
                                  {commandId, scope.server.serverId});
  if (!command)
    throw notFound("messages.command_target_not_found", "The command's target could not be found.");
  const QString raw = body.optionalString("rawInput").value_or(QString()).trimmed();
  if (!raw.startsWith(QLatin1Char('/')) || raw.size() > 2000)
    throw badRequest("messages.command_format_invalid", "The command is not written correctly.");
  const QString afterSlash = raw.mid(1);
  // For "/roll 20" the text after the slash is "roll 20", the space is at 4, the name is "roll"
  // and the arguments start at 5. Without a space the whole text is the name.
  const qsizetype space = afterSlash.indexOf(QRegularExpression(QStringLiteral("\\s")));
  const QString name = (space < 0 ? afterSlash : afterSlash.left(space)).toLower();
  // The id and the typed name come separately from the client, so they are compared, ignoring
  // case, before the command runs.
  if (name != command->value("name").toString().toLower())
    throw badRequest("messages.command_name_mismatch",
                     "The command name does not match the selected command.");
  // Stored options that do not parse as a JSON array give an empty one, and the command then
  // accepts no values.
  const QJsonObject args =
      parseArguments(space < 0 ? QString() : afterSlash.mid(space + 1),
                     QJsonDocument::fromJson(command->value("options").toString().toUtf8()).array());
  const QString botId = command->value("bot_user_id").toString();
  ChannelScope botScope;
  try {
    // The channel is resolved a second time as the bot, because a reply is posted under the bot's
    // id and needs the bot's own access. Any ApiError becomes the code used for an unknown
    // command.
    botScope = requireChannel(ctx, scope.channelId, botId);
  } catch (const ApiError&) {
    throw notFound("messages.command_target_not_found", "The command's bot cannot reach this channel.");
  }
  // Zero means the user may go on; any other value is the wait reported to the client.
  if (const int wait = ctx.messageLimiter.retryAfter(req.userId))
    throw rateLimited("messages.rate_limited", wait);
  // Covers the interaction row and the built-in reply together. A bad sides value throws inside
  // runBuiltIn, before the commit is reached.
  Transaction tx(ctx.db);
  ctx.db.exec("INSERT INTO command_interactions (id, command_id, channel_id, user_id, raw_input, arguments, "
              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
              {newId(), commandId, scope.channelId, req.userId, raw,
               QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)), nowIso()});
  runBuiltIn(ctx, botScope, botId, name, args,
             ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {req.userId}).toString());
  tx.commit();
  return HttpResponse::noContent();
}

} // namespace

void registerCommandRoutes(Router& router, ServiceContext& ctx) {
  router.add("POST", "/api/channels/{id}/interactions/commands", Router::Access::Authenticated,
             [&ctx](HttpRequest& r) { return execute(ctx, r); });
}

} // namespace murmela::service
