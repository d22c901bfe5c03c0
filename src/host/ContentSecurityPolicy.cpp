/*
 * Keeps a policy as an ordered list of directives with their source strings and uses that list in
 * two ways: headerValue() joins it into header text, and allows() parses the same strings to judge
 * one URL. release() builds the base list and development() extends a copy of it, so a change to
 * the first reaches both. Hosts are compared in lower case, so the domain passed in must be lower
 * case as well, as registrableDomain() returns it.
 */
#include "ContentSecurityPolicy.h"

#include <QHostAddress>

namespace murmela::host {

namespace {

using Directive = ContentSecurityPolicy::Directive;

QStringList onDomain(const QStringList& schemes, const QString& domain) {
  QStringList out;
  for (const QString& scheme : schemes)
    out << scheme + QStringLiteral("://") + domain << scheme + QStringLiteral("://*.") + domain;
  return out;
}

// The name and the address are listed separately because matching compares host text and resolves
// nothing. The "*" admits any port.
QStringList onLocalhost(const QStringList& schemes) {
  QStringList out;
  for (const QString& scheme : schemes)
    out << scheme + QStringLiteral("://localhost:*") << scheme + QStringLiteral("://127.0.0.1:*");
  return out;
}

int defaultPort(const QString& scheme) {
  if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
    return 443;
  if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
    return 80;
  // With no known default, a source and a URL that both lack a port still agree, since both sides
  // become -1.
  return -1;
}

// Our own code comes from the compiled-in resources and the embedded assets.
bool isSelf(const QUrl& url) {
  return url.scheme() == QLatin1String("asset") || url.scheme() == QLatin1String("qrc");
}

// Tells the forms of a source apart in a fixed order: quoted keywords, then a bare scheme such as
// "data:", then scheme, host and optional port. Keywords must go first, as they contain no "://"
// and would otherwise be taken for a scheme.
bool matchesSource(const QString& source, const QUrl& url) {
  if (source == QLatin1String("'self'"))
    return isSelf(url);
  if (source.startsWith(QLatin1Char('\'')))
    return false; // 'none' and keywords allow no URL
  const qsizetype separator = source.indexOf(QLatin1String("://"));
  if (separator < 0)
    return source.endsWith(QLatin1Char(':')) && url.scheme() == source.chopped(1);

  const QString scheme = source.left(separator);
  if (url.scheme() != scheme)
    return false;
  QString hostPattern = source.mid(separator + 3);
  QString port;
  // The scheme is already cut off, so a colon found here is taken as the start of the port.
  if (const qsizetype colon = hostPattern.lastIndexOf(QLatin1Char(':')); colon >= 0) {
    port = hostPattern.mid(colon + 1);
    hostPattern.truncate(colon);
  }
  const QString host = url.host().toLower();
  if (hostPattern.startsWith(QLatin1String("*."))) {
    // mid(1) drops only the star and keeps the dot: "*.example.org" is tested as ".example.org",
    // which "cdn.example.org" ends with and "myexample.org" does not.
    if (!host.endsWith(hostPattern.mid(1)))
      return false; // a wildcard covers subdomains, not the domain itself
  } else if (host != hostPattern) {
    return false;
  }
  if (port == QLatin1String("*"))
    return true;
  const int wanted = port.isEmpty() ? defaultPort(scheme) : port.toInt();
  return url.port(defaultPort(url.scheme())) == wanted;
}

} // namespace

ContentSecurityPolicy ContentSecurityPolicy::release(const QString& domain) {
  const QStringList assetSources = {QStringLiteral("'self'"), QStringLiteral("asset:"),
                                    QStringLiteral("data:"), QStringLiteral("blob:")};
  ContentSecurityPolicy policy;
  // Entries appear in the header in this order, and sources() stops at the first match, so a
  // directive belongs here only once.
  policy.m_entries = {
      {Directive::Default, assetSources},
      {Directive::BaseUri, {QStringLiteral("'self'")}},
      {Directive::FormAction, {QStringLiteral("'self'")}},
      {Directive::Object, {QStringLiteral("'none'")}},
      {Directive::FrameAncestors, {QStringLiteral("'none'")}},
      {Directive::Image, assetSources + onDomain({QStringLiteral("https")}, domain)},
      {Directive::Media, assetSources + onDomain({QStringLiteral("https")}, domain)},
      {Directive::Font, QStringList{QStringLiteral("'self'"), QStringLiteral("data:")} +
                            onDomain({QStringLiteral("https")}, domain)},
      {Directive::Style, {QStringLiteral("'self'"), QStringLiteral("'unsafe-inline'")}},
      {Directive::Script, {QStringLiteral("'self'"), QStringLiteral("'wasm-unsafe-eval'")}},
      {Directive::Worker, {QStringLiteral("'self'"), QStringLiteral("blob:")}},
      {Directive::Connect,
       QStringList{QStringLiteral("'self'"), QStringLiteral("ipc:"), QStringLiteral("http://ipc.localhost"),
                   QStringLiteral("https://ipc.localhost")} +
           onDomain({QStringLiteral("https"), QStringLiteral("wss")}, domain)},
  };
  return policy;
}

ContentSecurityPolicy ContentSecurityPolicy::development(const QString& domain) {
  ContentSecurityPolicy policy = release(domain);
  policy.m_development = true;
  const QStringList web = onLocalhost({QStringLiteral("http"), QStringLiteral("https")});
  for (Entry& entry : policy.m_entries) {
    switch (entry.directive) {
    case Directive::Image:
    case Directive::Media:
    case Directive::Font:
      entry.sources << web;
      break;
    case Directive::Script:
      entry.sources << QStringLiteral("'unsafe-eval'");
      break;
    case Directive::Connect:
      entry.sources << onLocalhost(
          {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"), QStringLiteral("wss")});
      break;
    // The remaining directives, Default among them, keep their release sources in development.
    default:
      break;
    }
  }
  return policy;
}

QStringList ContentSecurityPolicy::sources(Directive directive) const {
  for (const Entry& entry : m_entries) {
    if (entry.directive == directive)
      return entry.sources;
  }
  // Both factories list every directive, so this fallback matters only if one is left out there.
  // It relies on a Default entry being present, since the lookup would otherwise call itself
  // without end.
  return sources(Directive::Default);
}

QByteArray ContentSecurityPolicy::headerValue() const {
  QStringList parts;
  // Each entry becomes its name and its sources split by spaces, and "; " separates entries, as in
  // "object-src 'none'; frame-ancestors 'none'".
  for (const Entry& entry : m_entries)
    parts << directiveName(entry.directive) + QLatin1Char(' ') + entry.sources.join(QLatin1Char(' '));
  return parts.join(QStringLiteral("; ")).toUtf8();
}

bool ContentSecurityPolicy::allows(Directive directive, const QUrl& url) const {
  if (!url.isValid())
    return false;
  for (const QString& source : sources(directive)) {
    if (matchesSource(source, url))
      return true;
  }
  return false;
}

QString ContentSecurityPolicy::directiveName(Directive directive) {
  switch (directive) {
  case Directive::Default:
    return QStringLiteral("default-src");
  case Directive::BaseUri:
    return QStringLiteral("base-uri");
  case Directive::FormAction:
    return QStringLiteral("form-action");
  case Directive::Object:
    return QStringLiteral("object-src");
  case Directive::FrameAncestors:
    return QStringLiteral("frame-ancestors");
  case Directive::Image:
    return QStringLiteral("img-src");
  case Directive::Media:
    return QStringLiteral("media-src");
  case Directive::Font:
    return QStringLiteral("font-src");
  case Directive::Style:
    return QStringLiteral("style-src");
  case Directive::Script:
    return QStringLiteral("script-src");
  case Directive::Worker:
    return QStringLiteral("worker-src");
  case Directive::Connect:
    return QStringLiteral("connect-src");
  }
  // The switch has no default case, so compilers can warn when a new directive lacks a name; this
  // return covers values outside the enum.
  return {};
}

QString ContentSecurityPolicy::registrableDomain(const QUrl& website) {
  const QString host = website.host().toLower();
  if (host.isEmpty() || !QHostAddress(host).isNull())
    return host;
  const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  if (labels.size() <= 2)
    return host;
  // Keeps the last two labels: "app.eu.example.org" has four, so mid(2) leaves "example.org".
  return labels.mid(labels.size() - 2).join(QLatin1Char('.'));
}

bool ContentSecurityPolicy::isLocalhost(const QUrl& url) {
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost"))
    return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

} // namespace murmela::host
