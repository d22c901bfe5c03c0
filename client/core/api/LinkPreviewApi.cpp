/*
 * Asks the service to turn a URL into a link preview record.
 */
#include "LinkPreviewApi.h"

namespace murmela {

ApiCall<LinkPreview> LinkPreviewApi::resolve(const QString& url) {
  return record<LinkPreview>(m_rest->post("/link-previews/resolve", QJsonObject{{"url", url}}));
}

} // namespace murmela
