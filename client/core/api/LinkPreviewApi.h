#pragma once

#include "ApiGroup.h"
#include "MessageRecords.h"

namespace murmela {

class LinkPreviewApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  // The caller cancels the call when the preview is no longer wanted.
  ApiCall<LinkPreview> resolve(const QString& url);
};

} // namespace murmela
