#pragma once

#include <QString>

namespace murmela {

// An absolute address with the http or https scheme and a host: the only links the guard will open.
bool isWebUrl(const QString& text);

// The link's host without a leading "www." (any case), in its ASCII form so that look-alike letters
// cannot pass for another site; a null string when the link does not parse.
QString linkHost(const QString& url);

// The fixed texts of a failed open (the dialog shows its own, these go to the log and the caller).
inline const QString kOnlyWebLinksText = QStringLiteral("Yalnızca http veya https bağlantıları açılabilir.");
inline const QString kBrowserRefusedText =
    QStringLiteral("Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.");

} // namespace murmela
