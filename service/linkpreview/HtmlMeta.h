#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace murmela::service {

struct PageMeta {
  QString siteName;
  QString title;
  QString description;
  QString imageUrl; // absolute http(s), else empty
};

// Reads the page's head: Open Graph and Twitter card tags first, then <title> and the description meta.
PageMeta readPageMeta(const QByteArray& html, const QUrl& pageUrl);

} // namespace murmela::service
