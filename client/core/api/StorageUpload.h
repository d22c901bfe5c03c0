#pragma once

#include "ApiCall.h"
#include "AuthRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace murmela {

class HostBridge;

struct UploadFile {
  QString fileName;
  QString contentType;
  QByteArray bytes;
};

// Sends a file to the storage form of an upload session: through the host's "upload_presigned_post"
// command when a host exists, else as a multipart form of our own (every field, then the file under
// "file"). Failures carry their own text in ApiError::message.
class StorageUploader : public QObject {
  Q_OBJECT
public:
  StorageUploader(QNetworkAccessManager* network, HostBridge* host, QObject* parent = nullptr);

  ApiCall<NoContent> uploadToStorage(const UploadSession& session, const UploadFile& file);

  // The failure texts (fixed Turkish texts of the storage path).
  static QString connectionFailedText();
  static QString failureTextForStatus(int status);

private:
  ApiCall<NoContent> viaHost(const UploadSession& session, const UploadFile& file);
  ApiCall<NoContent> viaForm(const UploadSession& session, const UploadFile& file);

  QNetworkAccessManager* m_network;
  HostBridge* m_host;
};

} // namespace murmela
