#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace murmela {

class Localization;

// A failed service call: the HTTP status (0 when no answer came at all), the service's error `code` and
// `metadata` from the body, and the body itself. `message` is the failure's own text where there is one
// (the body's `message`, or the storage upload texts).
struct ApiError {
  int status = 0;
  QString code;
  QJsonObject metadata;
  QByteArray body;
  QString message;

  bool hasAnswer() const { return status != 0; }

  // Reads `code`, `metadata` and `message` from a JSON body when it has them.
  static ApiError fromResponse(int status, const QByteArray& body);
  static ApiError noAnswer(const QString& reason = {});
  static ApiError withMessage(int status, const QString& message);
};

// The one way to turn a failed call into a user message: the dictionary text of "errors.api." + code
// (placeholders from the metadata), else the network text when no answer came, else the fallback key.
// A null error counts as a failure without an answer body.
QString resolveErrorMessage(const Localization* localization, const ApiError* error,
                            const QString& fallbackKey = QStringLiteral("errors.common.unexpected"),
                            const QVariantMap& params = {});

} // namespace murmela
