// The shared controls need no client context: each test file gets a bare engine.
#include "QuickTestSetup.h"

#include <QtQuickTest>

using namespace murmela;

class Setup : public testing::QuickTestSetup {
  ClientContext* contextFor(QQmlEngine*) override { return nullptr; }
};

QUICK_TEST_MAIN_WITH_SETUP(controls_qml, Setup)
