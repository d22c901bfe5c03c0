/*
 * Keeps the files waiting to be sent with a message and shows them to the view as a flat list.
 * Offered files pass the count and size limits first, accepted ones become entries, and the upload
 * code then moves these through their states by row. Some files are temporary ones the list owns,
 * and these are deleted from disk when rejected or when their entry goes. Every change to the rows
 * is announced to the view around the change itself.
 */
#include "PendingAttachments.h"

#include "core/content/MessageContent.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace murmela {

namespace composer {

// A known type is returned untouched; otherwise the extension decides regardless of case, so
// "Photo.JPG" gives image/jpeg.
QString contentTypeFor(const QString& fileName, const QString& ownType) {
  if (!ownType.trimmed().isEmpty())
    return ownType;
  const QString extension = QFileInfo(fileName).suffix().toLower();
  if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
    return QStringLiteral("image/jpeg");
  if (extension == QLatin1String("png"))
    return QStringLiteral("image/png");
  if (extension == QLatin1String("webp"))
    return QStringLiteral("image/webp");
  if (extension == QLatin1String("gif"))
    return QStringLiteral("image/gif");
  if (extension == QLatin1String("pdf"))
    return QStringLiteral("application/pdf");
  return QStringLiteral("application/octet-stream");
}

// A rejected file uses no place, so later ones can still fit. With 4 attached and files of 10, 0
// and 20 bytes, the first takes the last place and the other two are rejected.
Admission admitFiles(int attachedCount, const QList<FileCandidate>& files) {
  Admission out;
  int free = maxAttachments - attachedCount;
  for (const FileCandidate& file : files) {
    if (file.fileName.trimmed().isEmpty() || file.size <= 0 || file.size > maxAttachmentBytes || free <= 0) {
      ++out.rejected;
      continue;
    }
    out.accepted.append(file);
    --free;
  }
  return out;
}

QString rejectionText(int rejected) {
  if (rejected <= 0)
    return {};
  // The limit is written out in both texts and must change together with `maxAttachmentBytes`.
  if (rejected == 1)
    return QStringLiteral("Bir dosya eklenemedi. Dosya başına sınır 25 MB.");
  return QString::number(rejected) + QStringLiteral(" dosya eklenemedi. Dosya başına sınır 25 MB.");
}

} // namespace composer

PendingAttachments::PendingAttachments(QObject* parent) : QAbstractListModel(parent) {}

PendingAttachments::~PendingAttachments() {
  for (const Entry& entry : std::as_const(m_entries))
    release(entry);
}

int PendingAttachments::rowCount(const QModelIndex& parent) const {
  // A list has no children, so a valid parent gets zero rows, as Qt's models expect.
  return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PendingAttachments::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_entries.size())
    return {};
  const Entry& e = m_entries.at(index.row());
  switch (role) {
  case IdRole:
    return e.id;
  case FileNameRole:
    return e.file.fileName;
  case SizeRole:
    return e.file.size;
  case SizeTextRole:
    return timeline::formatFileSize(e.file.size);
  case StatusRole:
    switch (e.status) {
    case Status::Pending:
      return QStringLiteral("pending");
    case Status::Uploading:
      return QStringLiteral("uploading");
    case Status::Uploaded:
      return QStringLiteral("uploaded");
    case Status::Error:
      return QStringLiteral("error");
    }
    return {};
  case ErrorRole:
    return e.error;
  case PreviewUrlRole:
    return e.previewUrl;
  case StatusTextRole:
    // Pending entries read as ready: nothing is wrong with them until a send tries them.
    return e.status == Status::Uploading ? m_uploadingText
           : e.status == Status::Error   ? e.error
                                         : m_readyText;
  }
  return {};
}

QHash<int, QByteArray> PendingAttachments::roleNames() const {
  return {{IdRole, "attachmentId"},       {FileNameRole, "fileName"},    {SizeRole, "size"},
          {SizeTextRole, "sizeText"},     {StatusRole, "status"},        {ErrorRole, "error"},
          {PreviewUrlRole, "previewUrl"}, {StatusTextRole, "statusText"}};
}

// `owned` runs parallel to `files` by index; where it is shorter, the file counts as not ours and
// is never deleted.
int PendingAttachments::add(const QList<composer::FileCandidate>& files, const QList<bool>& owned) {
  const composer::Admission admission = composer::admitFiles(count(), files);
  // Our own temporary files that did not fit go away at once.
  for (int i = 0; i < files.size(); ++i) {
    // Candidates are compared by value, so a rejected duplicate of an accepted file doesn't delete
    // the file that entry still needs.
    if (i < owned.size() && owned[i] && !admission.accepted.contains(files[i]))
      QFile::remove(files[i].path);
  }
  if (!admission.accepted.isEmpty()) {
    // The last row is inclusive: with 2 entries and 3 accepted files the new rows are 2 to 4. The
    // call must come before the appends, because `count()` reads the list.
    beginInsertRows({}, count(), count() + int(admission.accepted.size()) - 1);
    for (const composer::FileCandidate& file : admission.accepted) {
      Entry entry;
      // Rows shift when entries are removed, so a generated id identifies an entry for `remove`.
      entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      entry.file = file;
      // The type guessed from the name decides here too, so a picture without a type of its own
      // still gets a preview.
      if (composer::contentTypeFor(file.fileName, file.contentType).startsWith(QLatin1String("image/")))
        entry.previewUrl = QUrl::fromLocalFile(file.path).toString();
      const int index = int(files.indexOf(file));
      entry.ownsFile = index >= 0 && index < owned.size() && owned[index];
      m_entries.append(entry);
    }
    endInsertRows();
    Q_EMIT countChanged();
  }
  return admission.rejected;
}

void PendingAttachments::remove(const QString& id) {
  for (int row = 0; row < m_entries.size(); ++row) {
    if (m_entries[row].id != id)
      continue;
    beginRemoveRows({}, row, row);
    // Taken out as a copy, because the file is deleted only after the row is gone and the view no
    // longer shows it. An unknown id changes nothing.
    const Entry entry = m_entries.takeAt(row);
    endRemoveRows();
    release(entry);
    Q_EMIT countChanged();
    return;
  }
}

// The early return matters: an empty list would announce the invalid rows 0 to -1.
void PendingAttachments::clear() {
  if (m_entries.isEmpty())
    return;
  beginRemoveRows({}, 0, count() - 1);
  const QList<Entry> gone = std::exchange(m_entries, {});
  endRemoveRows();
  for (const Entry& entry : gone)
    release(entry);
  Q_EMIT countChanged();
}

// Files the user picked from disk are left alone; only those marked as ours are deleted.
void PendingAttachments::release(const Entry& entry) {
  if (entry.ownsFile)
    QFile::remove(entry.file.path);
}

// Without a role list the signal covers all roles, which suits a status change since it also
// alters the status text and perhaps the error.
void PendingAttachments::changed(int row) {
  const QModelIndex at = index(row);
  Q_EMIT dataChanged(at, at);
}

// Clears the error of an earlier attempt, so a retry doesn't show it. Like the two setters below
// it doesn't check `row`, which must be a current one.
void PendingAttachments::setUploading(int row) {
  m_entries[row].status = Status::Uploading;
  m_entries[row].error.clear();
  changed(row);
}

// The status and both results are set before the view is told, so a reader never meets an uploaded
// entry without its key.
void PendingAttachments::setUploaded(int row, const QString& objectKey, const QString& publicUrl) {
  m_entries[row].status = Status::Uploaded;
  m_entries[row].objectKey = objectKey;
  m_entries[row].publicUrl = publicUrl;
  changed(row);
}

void PendingAttachments::setError(int row, const QString& error) {
  m_entries[row].status = Status::Error;
  m_entries[row].error = error;
  changed(row);
}

// The texts are kept here and not in the entries, so a language change only needs the status text
// of the existing rows read again. An empty list has no valid first and last index to report.
void PendingAttachments::setTexts(const QString& uploading, const QString& ready) {
  m_uploadingText = uploading;
  m_readyText = ready;
  if (!m_entries.isEmpty())
    Q_EMIT dataChanged(index(0), index(count() - 1), {StatusTextRole});
}

} // namespace murmela
