#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace murmela {

namespace composer {

inline constexpr int maxAttachments = 5;
inline constexpr qint64 maxAttachmentBytes = 26214400; // 25 MiB

// A file offered to the composer: a local file (read when it is uploaded) or bytes of its own (a pasted
// picture, a voice recording), which are kept in a temporary file.
struct FileCandidate {
  QString fileName;
  qint64 size = 0;
  QString contentType; // empty when unknown
  QString path;
  bool operator==(const FileCandidate&) const = default;
};

// The content type sent for a file: its own when known, else one from the name's extension.
QString contentTypeFor(const QString& fileName, const QString& ownType);

// Which of the files fit: in order, while places are free, with a non-blank name and 1 byte to 25 MiB.
struct Admission {
  QList<FileCandidate> accepted;
  int rejected = 0;
};
Admission admitFiles(int attachedCount, const QList<FileCandidate>& files);
// The toast for rejected files (empty for none).
QString rejectionText(int rejected);

} // namespace composer

// The composer's attachments: pending → uploading → uploaded, or uploading → error. Uploaded entries
// keep their object key, so a retried send does not upload them again.
class PendingAttachments : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the composer")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  enum class Status { Pending, Uploading, Uploaded, Error };
  struct Entry {
    QString id;
    composer::FileCandidate file;
    QString previewUrl; // images only
    QString objectKey;
    QString publicUrl;
    Status status = Status::Pending;
    QString error;
    bool ownsFile = false; // a temporary file of ours, removed with the entry
  };
  enum Role {
    IdRole = Qt::UserRole + 1,
    FileNameRole,
    SizeRole,
    SizeTextRole,
    StatusRole,
    ErrorRole,
    PreviewUrlRole,
    StatusTextRole
  };

  explicit PendingAttachments(QObject* parent = nullptr);
  ~PendingAttachments() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(m_entries.size()); }
  const QList<Entry>& entries() const { return m_entries; }
  // Appends what fits and returns how many were rejected.
  int add(const QList<composer::FileCandidate>& files, const QList<bool>& owned = {});
  Q_INVOKABLE void remove(const QString& id);
  void clear();
  void setUploading(int row);
  void setUploaded(int row, const QString& objectKey, const QString& publicUrl);
  void setError(int row, const QString& error);
  // The status texts in the current language.
  void setTexts(const QString& uploading, const QString& ready);

Q_SIGNALS:
  void countChanged();

private:
  void release(const Entry& entry);
  void changed(int row);

  QList<Entry> m_entries;
  QString m_uploadingText;
  QString m_readyText;
};

} // namespace murmela
