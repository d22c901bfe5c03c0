/*
 * Keeps one voice room as compact JSON text under a single key of the session storage and turns it
 * back into a record. Reading checks the text again and yields nothing unless scope and room id
 * are usable. A null storage is accepted throughout: it reads as empty and ignores changes.
 */
#include "VoiceResume.h"

#include "SessionStorage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace murmela {

namespace {
const QString kKey = QStringLiteral("murmela.voice.resume");
}

std::optional<VoiceResumeRecord> readVoiceResume(const SessionStorage* storage) {
  const std::optional<QString> raw = storage ? storage->item(kKey) : std::nullopt;
  if (!raw)
    return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
  if (!doc.isObject())
    return std::nullopt;
  const QJsonObject o = doc.object();
  const QString scope = o.value(QLatin1String("scope")).toString();
  const QString roomId = o.value(QLatin1String("roomId")).toString().trimmed();
  // The room id was trimmed above, so one made of blanks counts as missing.
  if ((scope != QLatin1String("channel") && scope != QLatin1String("conversation")) || roomId.isEmpty())
    return std::nullopt;
  const QJsonValue serverId = o.value(QLatin1String("serverId"));
  VoiceResumeRecord record{scope, roomId, std::nullopt};
  // A null, empty or non-string server id leaves the field unset without rejecting the record.
  if (serverId.isString() && !serverId.toString().isEmpty())
    record.serverId = serverId.toString();
  return record;
}

void writeVoiceResume(SessionStorage* storage, const VoiceResumeRecord& record) {
  if (!storage)
    return;
  QJsonObject o{{QStringLiteral("scope"), record.scope}, {QStringLiteral("roomId"), record.roomId}};
  // The key is written even without a server, as JSON null, which the isString() test in
  // readVoiceResume() turns back into an unset field.
  o.insert(QStringLiteral("serverId"), record.serverId ? QJsonValue(*record.serverId) : QJsonValue());
  storage->setItem(kKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void clearVoiceResume(SessionStorage* storage) {
  if (storage)
    storage->removeItem(kKey);
}

} // namespace murmela
