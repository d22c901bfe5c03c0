#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace murmela::host {

// The sources the client may load from, per kind of load. The release form allows the embedded assets
// and the service's own domain; the development form adds localhost for a local service.
class ContentSecurityPolicy {
public:
  enum class Directive {
    Default,
    BaseUri,
    FormAction,
    Object,
    FrameAncestors,
    Image,
    Media,
    Font,
    Style,
    Script,
    Worker,
    Connect,
  };

  static ContentSecurityPolicy release(const QString& serviceDomain);
  static ContentSecurityPolicy development(const QString& serviceDomain);

  bool isDevelopment() const { return m_development; }
  QStringList sources(Directive directive) const;
  QByteArray headerValue() const;
  bool allows(Directive directive, const QUrl& url) const;

  static QString directiveName(Directive directive);
  // The registrable domain of a website origin ("www.example.org" gives "example.org").
  static QString registrableDomain(const QUrl& website);
  static bool isLocalhost(const QUrl& url);

private:
  struct Entry {
    Directive directive;
    QStringList sources;
  };
  QList<Entry> m_entries;
  bool m_development = false;
};

} // namespace murmela::host
