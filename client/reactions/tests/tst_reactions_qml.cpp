// The reaction tray in the channel view rendered offscreen against the local service.
#include "QuickTestSetup.h"
#include "TimelineFixture.h"

#include <QQmlContext>
#include <QtQuickTest>

using namespace murmela;

class Setup : public testing::QuickTestSetup {
  bool start() override { return m_fixture.start(3) && m_fixture.signInAda(); }
  ClientContext* contextFor(QQmlEngine* engine) override {
    engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    return m_fixture.context();
  }

  testing::TimelineFixture m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(reactions_qml, Setup)
