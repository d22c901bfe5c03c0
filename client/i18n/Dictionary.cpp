/*
 * Turns the English and Turkish JSON resources compiled into the program into hash tables and
 * answers lookups from them. The first call to builtIn creates the shared instance, whose
 * constructor has loadTable read each resource and hand its bytes to parse. The tables do not
 * change after that. A missing or malformed resource is logged and does not stop the program; its
 * lookups then find fewer entries or none.
 */
#include "Dictionary.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace murmela {

namespace {
QHash<QString, DictionaryEntry> loadTable(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    qCritical().noquote() << "[i18n] the dictionary" << resource << "is missing from the build";
    return {};
  }
  QString error;
  auto table = Dictionary::parse(file.readAll(), &error);
  // An error does not mean an empty table: entries that parsed are still returned beside it.
  if (!error.isEmpty())
    qCritical().noquote() << "[i18n] the dictionary" << resource << "is malformed:" << error;
  return table;
}
} // namespace

Dictionary::Dictionary() :
    m_en(loadTable(QStringLiteral(":/i18n/en.json"))), m_tr(loadTable(QStringLiteral(":/i18n/tr.json"))) {}

const Dictionary& Dictionary::builtIn() {
  // Read-only data compiled into the program, shared by every client layer like any other resource.
  static const Dictionary dictionary;
  return dictionary;
}

// The pointer refers into the table and stays valid as long as the dictionary. An unknown key
// gives null, without trying the other language.
const DictionaryEntry* Dictionary::find(Language language, const QString& key) const {
  const auto& table = language == Language::En ? m_en : m_tr;
  const auto it = table.constFind(key);
  return it == table.constEnd() ? nullptr : &it.value();
}

QStringList Dictionary::keys(Language language) const {
  return (language == Language::En ? m_en : m_tr).keys();
}

QHash<QString, DictionaryEntry> Dictionary::parse(const QByteArray& json, QString* error) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (!doc.isObject()) {
    if (error)
      *error = parseError.errorString();
    return {};
  }
  QHash<QString, DictionaryEntry> table;
  const QJsonObject object = doc.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    DictionaryEntry entry;
    if (it.value().isString()) {
      entry.text = it.value().toString();
    } else if (it.value().isObject()) {
      // Absent parts read as empty objects, so a template may leave out its defaults or optional
      // parts.
      const QJsonObject templateJson = it.value().toObject();
      entry.isTemplate = true;
      entry.text = templateJson.value(QLatin1String("template")).toString();
      const QJsonObject defaults = templateJson.value(QLatin1String("defaults")).toObject();
      for (auto d = defaults.begin(); d != defaults.end(); ++d)
        entry.defaults.insert(d.key(), d.value().toVariant());
      const QJsonObject optional = templateJson.value(QLatin1String("optional")).toObject();
      for (auto o = optional.begin(); o != optional.end(); ++o) {
        const QJsonObject part = o.value().toObject();
        entry.optionalParts.insert(o.key(), {part.value(QLatin1String("given")).toString(),
                                             part.value(QLatin1String("missing")).toString()});
      }
    } else if (error) {
      *error = QStringLiteral("entry %1 is neither a text nor a template").arg(it.key());
      continue;
    }
    table.insert(it.key(), entry);
  }
  return table;
}

} // namespace murmela
