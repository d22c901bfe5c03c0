/*
 * Builds ApiError values for failed calls and turns them into text for the user. The factories set
 * just the fields their source supplies and leave the rest at their defaults. resolveErrorMessage
 * then picks one dictionary key from the error's code, its status or the caller's fallback; it
 * does not read the error's own message.
 */
#include "ApiError.h"

#include "i18n/Dictionary.h"
#include "i18n/Localization.h"
#include "i18n/Translate.h"

#include <QJsonDocument>

namespace murmela {

// A body that is not a JSON object parses to an empty object, so code, metadata and message stay
// empty while status and raw body are kept.
ApiError ApiError::fromResponse(int status, const QByteArray& body) {
  ApiError error;
  error.status = status;
  error.body = body;
  const QJsonObject object = QJsonDocument::fromJson(body).object();
  error.code = object.value(QStringLiteral("code")).toString();
  error.metadata = object.value(QStringLiteral("metadata")).toObject();
  error.message = object.value(QStringLiteral("message")).toString();
  return error;
}

ApiError ApiError::noAnswer(const QString& reason) {
  ApiError error;
  error.message = reason;
  return error;
}

ApiError ApiError::withMessage(int status, const QString& message) {
  ApiError error;
  error.status = status;
  error.message = message;
  return error;
}

QString resolveErrorMessage(const Localization* localization, const ApiError* error,
                            const QString& fallbackKey, const QVariantMap& params) {
  const Language language = localization ? localization->currentLanguage() : Language::Tr;
  if (error && !error->code.isEmpty()) {
    const QString key = QStringLiteral("errors.api.") + error->code;
    const Dictionary& dictionary = Dictionary::builtIn();
    // A code is used only if one of the two languages has a text for it; otherwise the network or
    // fallback text below is chosen.
    if (dictionary.find(language, key) || dictionary.find(Language::Tr, key)) {
      QVariantMap values;
      // Flattens metadata into placeholder values: {"max":5,"ids":[1,2]} gives the number 5 and
      // the text "[1,2]", while a null entry is left out.
      for (auto it = error->metadata.begin(); it != error->metadata.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isDouble())
          values.insert(it.key(), value.toDouble());
        else if (value.isString())
          values.insert(it.key(), value.toString());
        else if (value.isBool())
          values.insert(it.key(), value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (!value.isNull() && !value.isUndefined())
          values.insert(it.key(),
                        QString::fromUtf8(
                            QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact)));
      }
      return translateFor(language, key, values);
    }
  }
  if (!error || !error->hasAnswer())
    return translateFor(language, "errors.common.network");
  return translateFor(language, fallbackKey, params);
}

} // namespace murmela
