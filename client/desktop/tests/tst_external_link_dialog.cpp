// ExternalLinkDialog rendered offscreen inside the client root, with a host whose answers the test gives.
#include "QuickTestSetup.h"
#include "ScriptedHost.h"

#include <QQmlContext>
#include <QtQuickTest>

#include <memory>
#include <vector>

using namespace murmela;

class Setup : public testing::QuickTestSetup {
  ClientContext* contextFor(QQmlEngine* engine) override {
    // The host outlives the client layer, as in the program.
    auto* host = m_hosts.emplace_back(std::make_unique<testing::ScriptedHost>()).get();
    engine->rootContext()->setContextProperty(QStringLiteral("TestHost"), host);
    // Nothing listens here: the sign-in screen behind the dialog finds no service and stays quiet.
    return newContext(engine, QUrl(QStringLiteral("http://127.0.0.1:9")), host);
  }

  std::vector<std::unique_ptr<testing::ScriptedHost>> m_hosts;
};

QUICK_TEST_MAIN_WITH_SETUP(external_link_dialog, Setup)
