/*
 * Runs the QML tests with a client context for each engine, keeping its stored data in a temporary
 * folder.
 */
#include "QuickTestSetup.h"
#include "core/settings/SettingsStore.h"
#include "i18n/Localization.h"

#include <QtQuickTest>

using namespace murmela;

// Gives every test engine a client context whose language starts as Turkish.
class Setup : public testing::QuickTestSetup {
  ClientContext* contextFor(QQmlEngine* engine) override {
    auto* context = new ClientContext(m_dir.filePath(QStringLiteral("local-storage.json")), nullptr, engine);
    context->localization()->setPlatformLanguageTag(QStringLiteral("de-DE"));
    context->settings()->setLocalePreference(QStringLiteral("tr"));
    return context;
  }

  // Deleted with this object, so stored preferences do not carry over to another run.
  QTemporaryDir m_dir;
};

QUICK_TEST_MAIN_WITH_SETUP(i18n_qml, Setup)
