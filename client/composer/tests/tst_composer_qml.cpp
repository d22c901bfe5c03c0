// The channel composer rendered offscreen under the channel view, against the local service; the build
// names the user under test and the listening one (ada and bruno unless told).
#include "ComposerFixture.h"
#include "QuickTestSetup.h"

#include <QQmlContext>
#include <QtQuickTest>

using namespace murmela;

class Setup : public testing::QuickTestSetup {
  bool start() override { return m_fixture.start(); }
  ClientContext* contextFor(QQmlEngine* engine) override {
    engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    return m_fixture.context();
  }

#ifdef COMPOSER_USER
  testing::ComposerFixture m_fixture{QStringLiteral(COMPOSER_USER), QStringLiteral(COMPOSER_LISTENER)};
#else
  testing::ComposerFixture m_fixture;
#endif
};

QUICK_TEST_MAIN_WITH_SETUP(composer_qml, Setup)
