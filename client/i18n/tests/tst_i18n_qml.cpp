#include "core/ClientContext.h"
#include "core/settings/SettingsStore.h"
#include "i18n/Localization.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#ifdef MURMELA_IMPORT_QML_PLUGIN
#include <QQmlEngineExtensionPlugin>
Q_IMPORT_QML_PLUGIN(MurmelaPlugin)
#endif

using namespace murmela;

// Gives every test engine a client context whose language starts as Turkish.
class Setup : public QObject {
  Q_OBJECT
public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/"));
    auto* context = new ClientContext(m_dir.filePath(QStringLiteral("local-storage.json")), nullptr, engine);
    context->localization()->setPlatformLanguageTag(QStringLiteral("de-DE"));
    context->settings()->setLocalePreference(QStringLiteral("tr"));
    context->attachTo(engine);
  }

private:
  QTemporaryDir m_dir;
};

QUICK_TEST_MAIN_WITH_SETUP(i18n_qml, Setup)
#include "tst_i18n_qml.moc"
