// The shell's QML rendered offscreen inside the client root, signed in as ada against the local service
// with the demo data.
#include "ServiceProcess.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/tests/support/Await.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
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
      qFatal("the local service did not start: %s", qPrintable(m_service.output()));
    engine->addImportPath(QStringLiteral("qrc:/"));
    ClientContext::Options options;
    options.storagePath = m_dir.filePath(QStringLiteral("local-storage-%1.json").arg(++m_engines));
    options.credentials = new MemoryCredentialStore(this);
    options.serviceBaseUrl = m_service.baseUrl();
    auto* context = new ClientContext(options, nullptr, engine);
    context->settings()->setLocalePreference(QStringLiteral("en"));
    context->attachTo(engine);
    const ApiCall<SignInResult> login =
        context->authApi()->login(QStringLiteral("ada"), QStringLiteral("murmela-demo"));
    if (!testing::await(login) || !login.value())
      qFatal("ada could not sign in");
    context->session()->persistSession(*login.value());
  }

private:
  murmela::testing::ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};
  QTemporaryDir m_dir;
  bool m_started = false;
  int m_engines = 0;
};

QUICK_TEST_MAIN_WITH_SETUP(shell_qml, Setup)
#include "tst_shell_qml.moc"
