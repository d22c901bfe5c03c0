// The shell's QML rendered offscreen inside the client root, signed in as ada against the local service
// with the demo data.
#include "DemoService.h"
#include "QuickTestSetup.h"

#include <QtQuickTest>

using namespace murmela;

class Setup : public testing::QuickTestSetup {
  bool start() override {
    if (m_service.start())
      return true;
    qWarning().noquote() << m_service.process().output();
    return false;
  }
  ClientContext* contextFor(QQmlEngine* engine) override {
    ClientContext* context = newContext(engine, m_service.baseUrl());
    if (!testing::signIn(context, QStringLiteral("ada")))
      qFatal("ada could not sign in");
    return context;
  }

  testing::DemoService m_service;
};

QUICK_TEST_MAIN_WITH_SETUP(shell_qml, Setup)
