#include "InviteApi.h"

namespace murmela {

ApiCall<InvitePreview> InviteApi::get(const QString& code) {
  return record<InvitePreview>(m_rest->get("/invites/" + seg(code)));
}

ApiCall<Server> InviteApi::join(const QString& code) {
  return record<Server>(m_rest->post("/invites/" + seg(code) + "/join"));
}

} // namespace murmela
