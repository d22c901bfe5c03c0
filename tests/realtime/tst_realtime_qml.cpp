// The hub and the voice rosters reach QML as the context's singletons, and the screens' calls work.
#include "core/ClientContext.h"
#include "core/hub/RealtimeHub.h"
#include "core/state/VoiceRosterStore.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;

// Loads a small QML object that binds to the stores and calls the hub, then reads its properties
// back from C++. One participant is added before the object is created and one after, which covers
// both the first evaluation of the bindings and their update.
class RealtimeQmlTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void singletonsAndCalls() {
    // QML reports binding and script errors as warnings, so without this a broken call inside
    // act() could pass unnoticed.
    QTest::failOnWarning(QRegularExpression(".*"));
    // The order of declaration matters: the engine is destroyed before the context whose
    // singletons it uses, and the directory goes last.
    QTemporaryDir dir;
    ClientContext context(dir.filePath("local-storage.json"), nullptr);
    context.voiceRosters()->upsertChannelParticipant("room-1", VoiceParticipant::reported("u-1", "Una", {}));
    QQmlEngine engine;
    context.attachTo(&engine);
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQml
      import Murmela.Core
      QtObject {
        property string status: HubStatusStore.status
        property bool same: RealtimeHub === RealtimeHub
        property int inRoom: VoiceRosterStore.channelModel("room-1").count
        property string firstName: VoiceRosterStore.channelModel("room-1").get(0).displayName
        function act() {
          RealtimeHub.sendTyping("c-1")
          RealtimeHub.joinChannel("c-1")
          RealtimeHub.leaveChannel("c-1")
          RealtimeHub.restartSignalR()
        }
      })",
                      QUrl("qrc:/test/Realtime.qml"));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("status").toString(), QStringLiteral("disconnected"));
    QVERIFY(object->property("same").toBool());
    QCOMPARE(object->property("inRoom").toInt(), 1);
    QCOMPARE(object->property("firstName").toString(), QStringLiteral("Una"));
    QVERIFY(QMetaObject::invokeMethod(object.get(), "act"));
    context.voiceRosters()->upsertChannelParticipant("room-1", VoiceParticipant::reported("u-2", "Vic", {}));
    // No event loop runs in between, so the model's count must notify the binding directly.
    QCOMPARE(object->property("inRoom").toInt(), 2);
  }
};

QTEST_GUILESS_MAIN(RealtimeQmlTest)
#include "tst_realtime_qml.moc"
