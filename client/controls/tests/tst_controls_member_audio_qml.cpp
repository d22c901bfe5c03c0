// MemberAudioControls on a client context of its own (no service is reached): the settings it writes.
#include "QuickTestSetup.h"

#include <QtQuickTest>

using namespace murmela;

class Setup : public testing::QuickTestSetup {
  ClientContext* contextFor(QQmlEngine* engine) override {
    return newContext(engine, QUrl(QStringLiteral("http://127.0.0.1:9")));
  }
};

QUICK_TEST_MAIN_WITH_SETUP(member_audio_qml, Setup)
