#pragma once

#include <QString>

#include <optional>

namespace murmela::voice {

// What the client can check of a join before the engine sees it. The engine trusts its input and some
// malformed joins end the whole process inside it, so a join that fails here never reaches it.
//   url:   ws, wss, http or https with a host, no credentials, no spaces or control characters;
//   token: a JWT (three base64url parts) whose claims name an identity ("sub") and grant joining a
//          room ("video": {"room": non-empty, "roomJoin": true}), not expired more than a minute ago.
// Returns the reason for refusing, or nothing when the join may go ahead.
std::optional<QString> checkJoin(const QString& url, const QString& token, qint64 nowSeconds);

} // namespace murmela::voice
