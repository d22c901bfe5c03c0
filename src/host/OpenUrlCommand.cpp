// "open_external_url": a web link to the default browser.
#include "CommandSupport.h"
#include "NativeCommandTexts.h"
#include "NativeCommands.h"

#include <QDebug>

namespace murmela::host {

using LaunchOutcome = std::optional<QString>;

// Bad arguments and unusable addresses are answered with a ready future; only an accepted address
// reaches the thread pool, and its answer arrives through the pending command.
QFuture<HostResult> NativeCommands::openExternalUrl(const QJsonObject& input) {
  CommandArgs args(QStringLiteral("open_external_url"), input);
  const std::optional<QString> text = args.string(QStringLiteral("url"));
  if (!text)
    return readyHostResult(HostResult::failure(args.error()));
  const WebUrl parsed = parseCommandUrl(*text, texts::kOpenInvalidUrl, texts::kOpenWrongScheme);
  if (!parsed.ok())
    return readyHostResult(HostResult::failure(parsed.error));

  // The serialisation of the parsed address, never the raw input, goes to the opener.
  const QString normalised = parsed.url.toString(QUrl::FullyEncoded);
  PendingCommand pending;
  // The task holds its own copies of the launcher and the address, so the pool thread never
  // touches this object.
  whenFinished<LaunchOutcome>(
      runOnPool([launcher = m_options.launcher, normalised] { return launcher(normalised); }), this,
      [pending](std::optional<LaunchOutcome> outcome) {
        // Two optionals are nested here: an empty outer one means the task failed, a filled inner
        // one carries the launcher's failure message, and an empty inner one means success.
        if (!outcome) {
          qWarning() << "[commands] the browser launch task failed";
          pending.fail(texts::kOpenTaskFailed);
        } else if (*outcome) {
          pending.fail(**outcome);
        } else {
          pending.succeed();
        }
      });
  return pending.future();
}

} // namespace murmela::host
