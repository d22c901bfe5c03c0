/*
 * Previews an invite by its code and joins the server behind it.
 */
#pragma once

#include "ApiGroup.h"
#include "ServerRecords.h"

namespace murmela {

class InviteApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  ApiCall<InvitePreview> get(const QString& code);
  ApiCall<Server> join(const QString& code);
};

} // namespace murmela
