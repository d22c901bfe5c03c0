// The sign-in screen rendered offscreen inside the client root, against the real local service.
#include "ServiceProcess.h"
#include "core/ClientContext.h"
#include "core/session/CredentialStore.h"
#include "core/settings/SettingsStore.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#ifdef MURMELA_IMPORT_QML_PLUGIN
#include <QQmlEngineExtensionPlugin>
Q_IMPORT_QML_PLUGIN(MurmelaPlugin)
#endif

using namespace murmela;

class Setup : public QObject {
  Q_OBJECT
public Q_SLOTS:
  void applicationAvailable() { m_started = m_service.start(); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    if (!m_started)
      qFatal("the local service did not start");
    engine->addImportPath(QStringLiteral("qrc:/"));
    ClientContext::Options options;
    options.storagePath = m_dir.filePath(QStringLiteral("local-storage-%1.json").arg(++m_engines));
    options.credentials = new MemoryCredentialStore(this);
    options.serviceBaseUrl = m_service.baseUrl();
    auto* context = new ClientContext(options, nullptr, engine);
    context->settings()->setLocalePreference(QStringLiteral("en"));
    context->attachTo(engine);
  }

private:
  murmela::testing::ServiceProcess m_service;
  QTemporaryDir m_dir;
  bool m_started = false;
  int m_engines = 0;
};

QUICK_TEST_MAIN_WITH_SETUP(login_qml, Setup)
#include "tst_login_qml.moc"
