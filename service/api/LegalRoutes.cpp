/*
 * Keeps the legal texts as a fixed catalog in code and serves them as JSON from one public GET
 * route. The catalog function builds a new array on each call and holds no state, so the route
 * handler and other callers of it get equal content.
 */
#include "LegalDocuments.h"
#include "Routes.h"
#include "http/Router.h"

namespace murmela::service {

QJsonArray legalDocuments() {
  auto section = [](const QString& title, const QStringList& paragraphs, const QStringList& bullets = {}) {
    QJsonObject o{{"title", title}, {"paragraphs", QJsonArray::fromStringList(paragraphs)}};
    // The bullets key is left out when a section has none, so a reader of the JSON must treat it
    // as optional, unlike title and paragraphs.
    if (!bullets.isEmpty())
      o.insert("bullets", QJsonArray::fromStringList(bullets));
    return o;
  };
  // The catalog also carries a document that is not a condition for signing up: terms and privacy
  // set requiredForRegistration to true, the community guidelines set it to false.
  return {
      QJsonObject{{"slug", "terms-of-service"},
                  {"version", "2024-01"},
                  {"title", "Terms of Service"},
                  {"summary", "The rules for using Murmela."},
                  {"eyebrow", "Legal"},
                  {"updatedAt", "2024-01-15"},
                  {"requiredForRegistration", true},
                  {"sections", QJsonArray{section("Using the service", {"Be kind and follow the law."},
                                                  {"No spam.", "No abuse of other members."})}}},
      QJsonObject{{"slug", "privacy-policy"},
                  {"version", "2024-01"},
                  {"title", "Privacy Policy"},
                  {"summary", "What we store and why."},
                  {"eyebrow", "Legal"},
                  {"updatedAt", "2024-01-15"},
                  {"requiredForRegistration", true},
                  {"sections",
                   QJsonArray{section("Data we keep", {"Your account, your messages and your uploads."})}}},
      QJsonObject{{"slug", "community-guidelines"},
                  {"version", "2023-06"},
                  {"title", "Community Guidelines"},
                  {"summary", "Recommendations for healthy communities."},
                  {"eyebrow", "Community"},
                  {"updatedAt", "2023-06-01"},
                  {"requiredForRegistration", false},
                  {"sections", QJsonArray{section("Be welcoming", {"Help new members find their way."})}}},
  };
}

void registerLegalRoutes(Router& router, ServiceContext&) {
  // Public access, because somebody who is still registering has no session yet.
  router.add("GET", "/api/legal/catalog", Router::Access::Public, [](HttpRequest&) {
    return HttpResponse::json(QJsonObject{{"documents", legalDocuments()}});
  });
}

} // namespace murmela::service
