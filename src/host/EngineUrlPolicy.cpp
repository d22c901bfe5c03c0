/*
 * Applies one content security policy to a QML engine at two points: the interceptor rules on code
 * URLs before they load, and the network access manager rules on data when a request is created. A
 * refused code URL is swapped for one inside the program's resources, while a refused request gets
 * a reply that fails. install() hooks both into an engine and narrows its import paths. The asset
 * table is held by reference and must outlive the managers.
 */
#include "EngineUrlPolicy.h"

#include "StaticReply.h"

#include <QDebug>
#include <QDir>
#include <QLibraryInfo>
#include <QQmlEngine>

namespace murmela::host {

using Directive = ContentSecurityPolicy::Directive;

PolicyNetworkAccessManager::PolicyNetworkAccessManager(const AssetTable& assets,
                                                       const ContentSecurityPolicy& policy, QObject* parent) :
    QNetworkAccessManager(parent),
    m_assets(assets), m_policy(policy) {}

// A request does not say what its data is for, so a URL permitted only for fonts, say, passes for
// any use.
bool PolicyNetworkAccessManager::allowsLoad(const QUrl& url) const {
  for (Directive kind : {Directive::Image, Directive::Media, Directive::Font, Directive::Connect}) {
    if (m_policy.allows(kind, url))
      return true;
  }
  return false;
}

// Each path returns a reply object, because callers of QNetworkAccessManager expect one; refusals
// are reported through the reply, not by a null pointer.
QNetworkReply* PolicyNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                         QIODevice* data) {
  const QUrl url = request.url();
  if (url.scheme() == QLatin1String("asset")) {
    auto* reply = new StaticReply(request, operation, this);
    if (operation != GetOperation && operation != HeadOperation) {
      reply->fail(QNetworkReply::ContentOperationNotPermittedError, QStringLiteral("assets are read-only"));
      return reply;
    }
    // The path is looked up still percent-encoded, so a %2F in it is not turned into a separator
    // first.
    const auto asset = m_assets.serve(url.path(QUrl::FullyEncoded));
    if (!asset) {
      reply->fail(QNetworkReply::ContentNotFoundError, QStringLiteral("asset table is empty or damaged"));
      return reply;
    }
    QList<QPair<QByteArray, QByteArray>> headers;
    if (asset->mimeType == "text/html")
      headers.append({"Content-Security-Policy", m_policy.headerValue()});
    // HEAD gets the same type and headers as GET, but no body.
    reply->respond(operation == HeadOperation ? QByteArray() : asset->body, asset->mimeType, headers);
    return reply;
  }
  if (!allowsLoad(url)) {
    qWarning().noquote() << "[app] blocked by the content security policy:" << url.toDisplayString();
    auto* reply = new StaticReply(request, operation, this);
    reply->fail(QNetworkReply::ContentAccessDenied,
                QStringLiteral("refused by the content security policy: %1").arg(url.toDisplayString()));
    return reply;
  }
  return QNetworkAccessManager::createRequest(operation, request, data);
}

PolicyNetworkAccessManagerFactory::PolicyNetworkAccessManagerFactory(const AssetTable& assets,
                                                                     ContentSecurityPolicy policy) :
    m_assets(assets),
    m_policy(std::move(policy)) {}

QNetworkAccessManager* PolicyNetworkAccessManagerFactory::create(QObject* parent) {
  // The engine may call this from several threads, so each call builds a new manager with its own
  // copy of the policy.
  return new PolicyNetworkAccessManager(m_assets, m_policy, parent);
}

PolicyUrlInterceptor::PolicyUrlInterceptor(ContentSecurityPolicy policy) :
    m_policy(std::move(policy)),
    m_qtQmlPath(QDir(QLibraryInfo::path(QLibraryInfo::QmlImportsPath)).canonicalPath()) {}

bool PolicyUrlInterceptor::isInstalledQtModule(const QUrl& url) const {
  // canonicalPath() gives an empty string when the folder does not exist. The prefix below would
  // then be a lone slash and match every absolute path.
  if (!url.isLocalFile() || m_qtQmlPath.isEmpty())
    return false;
  // Resolves ".." first, so a path that climbs out of the module folder no longer starts with it.
  // The slash added to the prefix keeps a sibling such as "qml-extra" from matching "qml".
  const QString path = QDir::cleanPath(url.toLocalFile());
  return path.startsWith(m_qtQmlPath + QLatin1Char('/'));
}

QUrl PolicyUrlInterceptor::intercept(const QUrl& url, DataType type) {
  if (type == UrlString)
    return url; // plain url values are checked when something loads them
  if (isInstalledQtModule(url) || m_policy.allows(Directive::Script, url))
    return url;
  qWarning().noquote() << "[app] code load blocked by the content security policy:" << url.toDisplayString();
  // An interceptor can only answer with a URL, so the refusal has to take the form of one.
  return QUrl(QStringLiteral("qrc:/murmela-blocked-load"));
}

EngineUrlPolicy::EngineUrlPolicy(const AssetTable& assets, const ContentSecurityPolicy& policy) :
    networkFactory(assets, policy), interceptor(policy) {}

// Call this before the engine loads anything, since the factory and the interceptor do not act on
// what is already loaded.
void EngineUrlPolicy::install(QQmlEngine& engine) {
  // Imports resolve only inside the program and Qt's installed modules; the engine's default of also
  // searching the executable's folder would look for code in a place the policy refuses.
  QStringList importPaths;
  const QString qtQml = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
  for (const QString& path : engine.importPathList()) {
    if (path.startsWith(QLatin1String("qrc:")) || path.startsWith(QLatin1Char(':')) || path == qtQml)
      importPaths << path;
  }
  engine.setImportPathList(importPaths);
  engine.setNetworkAccessManagerFactory(&networkFactory);
  engine.addUrlInterceptor(&interceptor);
}

} // namespace murmela::host
