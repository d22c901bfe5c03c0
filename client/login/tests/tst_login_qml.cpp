// The sign-in screen rendered offscreen inside the client root, against the real local service.
#include "QuickTestSetup.h"
#include "ServiceProcess.h"

#include <QtQuickTest>

using namespace murmela;

class Setup : public testing::QuickTestSetup {
  bool start() override { return m_service.start(); }
  ClientContext* contextFor(QQmlEngine* engine) override { return newContext(engine, m_service.baseUrl()); }

  testing::ServiceProcess m_service;
};

QUICK_TEST_MAIN_WITH_SETUP(login_qml, Setup)
