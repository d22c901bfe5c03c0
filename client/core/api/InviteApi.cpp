#include "InviteApi.h"

namespace murmela {

// A code of "." or ".." stays a dot segment even percent-encoded, and the URL normalisation would walk
// up the path with it (a join of ".." would post to "/api/join"). No invite has such a code.
static bool isDotSegment(const QString& code) {
  return code == QLatin1String(".") || code == QLatin1String("..");
}

static ApiError unknownInvite() {
  ApiError error = ApiError::withMessage(404, QStringLiteral("invite not found"));
  error.code = QStringLiteral("invites.not_found");
  return error;
}

ApiCall<InvitePreview> InviteApi::get(const QString& code) {
  if (isDotSegment(code))
    return ApiCall<InvitePreview>::failed(unknownInvite());
  return record<InvitePreview>(m_rest->get("/invites/" + seg(code)));
}

ApiCall<Server> InviteApi::join(const QString& code) {
  if (isDotSegment(code))
    return ApiCall<Server>::failed(unknownInvite());
  return record<Server>(m_rest->post("/invites/" + seg(code) + "/join"));
}

} // namespace murmela
