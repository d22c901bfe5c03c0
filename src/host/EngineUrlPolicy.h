#pragma once

#include "AssetTable.h"
#include "ContentSecurityPolicy.h"

#include <QNetworkAccessManager>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

namespace murmela::host {

// Every load the QML engine makes passes here: the asset: scheme is answered from the embedded table,
// anything else must be allowed by the content security policy.
class PolicyNetworkAccessManager : public QNetworkAccessManager {
  Q_OBJECT
public:
  PolicyNetworkAccessManager(const AssetTable& assets, const ContentSecurityPolicy& policy,
                             QObject* parent = nullptr);

  // A network load may be an image, a sound, a font or a connection: the union of those kinds decides.
  bool allowsLoad(const QUrl& url) const;

protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override;

private:
  const AssetTable& m_assets;
  ContentSecurityPolicy m_policy;
};

class PolicyNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
public:
  PolicyNetworkAccessManagerFactory(const AssetTable& assets, ContentSecurityPolicy policy);
  QNetworkAccessManager* create(QObject* parent) override;

private:
  const AssetTable& m_assets;
  ContentSecurityPolicy m_policy;
};

// Code (QML, JavaScript, module files) may only come from the program itself or the policy's script
// sources; Qt's own installed modules count as the program.
class PolicyUrlInterceptor : public QQmlAbstractUrlInterceptor {
public:
  explicit PolicyUrlInterceptor(ContentSecurityPolicy policy);
  QUrl intercept(const QUrl& url, DataType type) override;

private:
  bool isInstalledQtModule(const QUrl& url) const;

  ContentSecurityPolicy m_policy;
  QString m_qtQmlPath;
};

// Installs both on an engine; the engine owns neither, so the caller keeps them alive.
struct EngineUrlPolicy {
  EngineUrlPolicy(const AssetTable& assets, const ContentSecurityPolicy& policy);
  void install(QQmlEngine& engine);

  PolicyNetworkAccessManagerFactory networkFactory;
  PolicyUrlInterceptor interceptor;
};

} // namespace murmela::host
