/*
 * Holds the fixed Turkish sentences that failed open, download and upload commands answer with,
 * grouped by command. openExternalUrl and uploadPresignedPost place them in a failed HostResult
 * unchanged, so an edit here alters what the caller receives.
 */
#pragma once

#include <QString>

// The host's answers to a failed native command. The client never shows them; each is the whole text of
// the rejection.
namespace murmela::host::texts {

inline const QString kOpenInvalidUrl = QStringLiteral("Geçersiz bağlantı.");
// Goes into parseCommandUrl together with kOpenInvalidUrl; openExternalUrl then rejects with the
// error that call returns.
inline const QString kOpenWrongScheme = QStringLiteral("Yalnızca http veya https bağlantıları açılabilir.");
// Used when the launch task itself yields no outcome; a launcher that ran and failed supplies its
// own text instead.
inline const QString kOpenTaskFailed = QStringLiteral("Bağlantı açılamadı.");
inline const QString kBrowserLaunchFailed = QStringLiteral("Varsayılan tarayıcı başlatılamadı.");

inline const QString kDownloadInvalidUrl = QStringLiteral("Geçersiz dosya bağlantısı.");
inline const QString kDownloadWrongScheme =
    QStringLiteral("Yalnızca http veya https dosyaları indirilebilir.");
inline const QString kSaveDialogFailed = QStringLiteral("Kaydetme penceresi açılamadı.");
inline const QString kDownloadFailed = QStringLiteral("Dosya indirilemedi.");
inline const QString kDownloadBodyFailed = QStringLiteral("Dosya verisi okunamadı.");
inline const QString kDownloadWriteFailed = QStringLiteral("Dosya diske yazılamadı.");

// Shared by downloads and uploads.
inline const QString kHttpClientFailed = QStringLiteral("Yükleme istemcisi hazırlanamadı.");

inline const QString kUploadInvalidUrl = QStringLiteral("Geçersiz yükleme bağlantısı.");
inline const QString kUploadWrongScheme =
    QStringLiteral("Yalnızca http veya https yükleme bağlantıları desteklenir.");
inline const QString kUploadContentTypeInvalid = QStringLiteral("Dosya türü yükleme isteğine eklenemedi.");
// Covers an upload that finished without an HTTP status, for example because the connection was
// refused.
inline const QString kUploadNoAnswer =
    QStringLiteral("Dosya depolama servisine güvenli bağlantı kurulamadı.");
// The answer to status 413.
inline const QString kUploadTooLarge = QStringLiteral("Dosya boyutu izin verilen sınırı aşıyor.");
// The answer to status 404.
inline const QString kUploadStorageMissing = QStringLiteral("Dosya depolama alanı hazır değil.");
// Takes the statuses outside 200 to 299 that have no text of their own: 403 gives "Dosya
// yüklenemedi (403).".
inline QString uploadFailedWithStatus(int status) {
  return QStringLiteral("Dosya yüklenemedi (%1).").arg(status);
}

} // namespace murmela::host::texts
