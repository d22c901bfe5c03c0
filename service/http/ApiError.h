/*
 * Carries a request's failure from a handler to the router as an exception, with helper functions
 * that fix the status for common cases.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <exception>

namespace murmela::service {

// A failed request: HTTP status plus the body {code, message, metadata}. Handlers throw it; the router
// turns it into the answer.
class ApiError : public std::exception {
public:
  ApiError(int status, QString code, QString message, QJsonObject metadata = {}) :
      status(status), code(std::move(code)), message(std::move(message)), metadata(std::move(metadata)) {}
  // A fixed text: the useful details are in code and message, so catch ApiError ahead of
  // std::exception or they are lost.
  const char* what() const noexcept override { return "ApiError"; }

  // The status is left out here, so whoever builds the answer must pass it on separately.
  QJsonObject body() const {
    return {{QStringLiteral("code"), code},
            {QStringLiteral("message"), message},
            {QStringLiteral("metadata"), metadata}};
  }

  int status;
  QString code;
  QString message;
  QJsonObject metadata;
};

inline ApiError badRequest(const QString& code, const QString& message, QJsonObject metadata = {}) {
  return ApiError(400, code, message, std::move(metadata));
}
inline ApiError forbidden(const QString& code, const QString& message) {
  return ApiError(403, code, message);
}
inline ApiError notFound(const QString& code, const QString& message) {
  return ApiError(404, code, message);
}
inline ApiError conflict(const QString& code, const QString& message) {
  return ApiError(409, code, message);
}
// The wait travels in the body's metadata, so a client can read it without parsing the message.
inline ApiError rateLimited(const QString& code, int retryAfterSeconds) {
  return ApiError(429, code, QStringLiteral("Too many requests."),
                  {{QStringLiteral("retryAfterSeconds"), retryAfterSeconds}});
}

} // namespace murmela::service
