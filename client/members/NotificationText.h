#pragma once

#include "core/api/NotificationRecords.h"
#include "i18n/Language.h"

#include <QString>

namespace murmela::members {

struct NotificationKind {
  QString labelKey;
  QString icon;
};

// What an entry of the notification centre says. Unknown types read as a plain notification.
NotificationKind notificationKind(const QString& type);
QString notificationTitle(const Notification& n, Language language);
QString notificationPreview(const Notification& n, Language language);
// Where it happened: the conversation, else the server (the record's name, else the loaded server's),
// then the channel when there is one.
QString notificationContext(const Notification& n, const QString& loadedServerName,
                            const QString& loadedChannelName);
// The name whose first letter stands in for a missing picture.
QString notificationAvatarName(const Notification& n);

} // namespace murmela::members
