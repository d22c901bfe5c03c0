#pragma once

#include "core/api/ApiCall.h"

#include <QObject>
#include <QString>

namespace murmela {

class HostBridge;
class MessageApi;

struct AttachmentSaveResult {
  bool saved = false;
  bool cancelled = false;
  QString path; // null when saved without a known path, or not saved
};

// Saves a message attachment. Inside the desktop host the host asks where to save and writes the file
// ("download_attachment_to_path"); without a host the system's URL handling downloads it.
class AttachmentSaver : public QObject {
  Q_OBJECT
public:
  AttachmentSaver(HostBridge* host, MessageApi* messages, QObject* parent = nullptr);

  // With a fresh access URL for every save: access URLs expire and none is kept.
  ApiCall<AttachmentSaveResult> saveAttachment(const QString& channelId, const QString& messageId,
                                               const QString& attachmentId, const QString& fileName);
  // A failure of the host's save carries no message of its own (the caller shows its own text).
  ApiCall<AttachmentSaveResult> saveFromUrl(const QString& accessUrl, const QString& fileName);

private:
  ApiCall<AttachmentSaveResult> saveThroughHost(const QString& accessUrl, const QString& fileName);

  HostBridge* m_host;
  MessageApi* m_messages;
};

} // namespace murmela
