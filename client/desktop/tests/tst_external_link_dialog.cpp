// ExternalLinkDialog rendered offscreen inside the client root, with a host whose answers the test gives.
#include "ScriptedHost.h"
#include "core/ClientContext.h"
#include "core/session/CredentialStore.h"
#include "core/settings/SettingsStore.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>
#include <vector>

#ifdef MURMELA_IMPORT_QML_PLUGIN
#include <QQmlEngineExtensionPlugin>
Q_IMPORT_QML_PLUGIN(MurmelaPlugin)
#endif

using namespace murmela;

class Setup : public QObject {
  Q_OBJECT
public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/"));
    // The host outlives the client layer, as in the program.
    auto* host = m_hosts.emplace_back(std::make_unique<testing::ScriptedHost>()).get();
    ClientContext::Options options;
    options.storagePath = m_dir.filePath(QStringLiteral("local-storage-%1.json").arg(++m_engines));
    options.credentials = new MemoryCredentialStore(engine);
    // Nothing listens here: the sign-in screen behind the dialog finds no service and stays quiet.
    options.serviceBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    auto* context = new ClientContext(options, host, engine);
    context->settings()->setLocalePreference(QStringLiteral("en"));
    context->attachTo(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("TestHost"), host);
  }

private:
  QTemporaryDir m_dir;
  int m_engines = 0;
  std::vector<std::unique_ptr<testing::ScriptedHost>> m_hosts;
};

QUICK_TEST_MAIN_WITH_SETUP(external_link_dialog, Setup)
#include "tst_external_link_dialog.moc"
