// The settings tabs drawn offscreen with real key and mouse events: shortcut capture through the window
// filter, the voice mode and the status line, the dialog's frame and tabs, the security tab against the
// local service, and (with PulseAudio) the device lists and the microphone test.
#include "DemoService.h"
#include "QuickTestSetup.h"
#include "TestClient.h"
#include "core/settings/SettingsStore.h"
#include "core/state/WorkspaceStore.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

QString pactl(const QStringList& arguments, bool* ok = nullptr) {
  QProcess process;
  process.start(QStringLiteral("pactl"), arguments);
  const bool done = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
  if (ok)
    *ok = done;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The visible item with this name anywhere in the window, the dialog's overlay included.
QQuickItem* shown(QQuickItem* item, const QString& name) {
  if (!item->isVisible())
    return nullptr;
  if (item->objectName() == name)
    return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = shown(child, name))
      return found;
  }
  return nullptr;
}

// A piece of QML in an offscreen window, on a client layer of its own.
class View {
public:
  View(ClientContext* context, const QByteArray& qml) {
    prepareQmlEngine(&m_engine, context);
    m_window.resize(960, 1500);
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/Murmela/Settings/TestRoot.qml")));
    QObject* object = component.beginCreate(m_engine.rootContext());
    root = qobject_cast<QQuickItem*>(object);
    if (!root) {
      qWarning().noquote() << component.errorString();
      delete object;
      return;
    }
    root->setParentItem(m_window.contentItem());
    component.completeCreate();
    m_window.show();
    m_window.requestActivate();
  }
  ~View() { delete root; }

  QQuickWindow& window() { return m_window; }
  QQuickItem* find(const QString& name) { return shown(m_window.contentItem(), name); }
  QString text(const QString& name) {
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : QString();
  }
  void click(const QString& name) {
    QQuickItem* item = find(name);
    QVERIFY2(item, qPrintable(name));
    QTest::mouseClick(&m_window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }
  // Through the platform's path, so that the window's shortcuts see the press as well; held modifiers
  // are pressed first, as a hand would.
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    QTest::sendKeyEvent(QTest::Press, &m_window, key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, &m_window, key, text, modifiers);
  }

  QQuickItem* root = nullptr;

private:
  QQmlEngine m_engine;
  QQuickWindow m_window;
};

const QByteArray audioTab = R"(
import QtQuick
import Murmela.Controls
import Murmela.Settings
Item {
    anchors.fill: parent
    property int keysSeen: 0
    focus: true
    Keys.onPressed: keysSeen++
    AudioSettingsTab { anchors.fill: parent }
}
)";

const QByteArray dialog = R"(
import QtQuick
import Murmela.Controls
import Murmela.Settings
Item {
    anchors.fill: parent
    property alias dialog: settingsDialog
    property Component profile: Rectangle { objectName: "profileSlot"; color: "transparent" }
    UserSettingsDialog { id: settingsDialog; objectName: "dialog" }
}
)";

} // namespace

class SettingsQmlTest : public QObject {
  Q_OBJECT
  DemoService m_service;
  std::unique_ptr<TestClient> m_client;
  SettingsStore* settings() { return m_client->context()->settings(); }

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }
  void init() { m_client = std::make_unique<TestClient>(m_service.baseUrl()); }
  void cleanup() { m_client.reset(); }

  // While capturing, every key press goes to the capture and no further; a valid one is stored and ends
  // it, errors keep it going; losing focus ends it too.
  void captureThroughTheWindow() {
    settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
    View view(m_client->context(), audioTab);
    QVERIFY(view.root);
    QVERIFY(QTest::qWaitForWindowActive(&view.window()));
    QCOMPARE(view.text("pushToTalkCapture"), QStringLiteral("Alt + Shift + V"));

    view.click("pushToTalkCapture");
    QCOMPARE(view.text("pushToTalkCapture"), QStringLiteral("Press the key combination now..."));
    view.key(Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(view.text("pushToTalkStatus"), QStringLiteral("You need to add a primary key too."));
    view.key(Qt::Key_ssharp, {}, QStringLiteral("ß"));
    QCOMPARE(view.text("pushToTalkStatus"),
             QStringLiteral("This key is not supported as a global shortcut."));
    QCOMPARE(view.root->property("keysSeen").toInt(), 0);
    QCOMPARE(settings()->pushToTalkShortcut(), QStringLiteral("Alt+Shift+V"));

    view.key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x0b"));
    QCOMPARE(settings()->pushToTalkShortcut(), QStringLiteral("CommandOrControl+Shift+K"));
    QCOMPARE(view.text("pushToTalkCapture"), QStringLiteral("Ctrl + Shift + K"));
    QVERIFY(!view.find("pushToTalkStatus")); // the registration is idle: no line
    QCOMPARE(view.root->property("keysSeen").toInt(), 0);
    // Capturing is over: presses reach the window's items again.
    view.key(Qt::Key_K, {}, QStringLiteral("k"));
    QCOMPARE(view.root->property("keysSeen").toInt(), 1);

    view.click("pushToTalkCapture");
    view.root->forceActiveFocus();
    QCOMPARE(view.text("pushToTalkCapture"), QStringLiteral("Ctrl + Shift + K"));
    view.key(Qt::Key_J, Qt::AltModifier, QStringLiteral("j"));
    QCOMPARE(settings()->pushToTalkShortcut(), QStringLiteral("CommandOrControl+Shift+K"));
    QCOMPARE(view.root->property("keysSeen").toInt(), 3); // Alt, then J
  }

  // Leaving push-to-talk ends capturing and clears its text; the shortcut part shows only in that mode.
  void modeSwitchEndsCapture() {
    settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
    View view(m_client->context(), audioTab);
    QVERIFY(view.root);
    QVERIFY(QTest::qWaitForWindowActive(&view.window()));
    view.click("pushToTalkCapture");
    view.key(Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(view.text("pushToTalkStatus"), QStringLiteral("You need to add a primary key too."));

    view.click("voiceModeOpenMic");
    QCOMPARE(settings()->voiceActivationMode(), QStringLiteral("open-mic"));
    QVERIFY(!view.find("pushToTalkCapture"));
    view.key(Qt::Key_K, Qt::ControlModifier, QStringLiteral("\x0b"));
    QCOMPARE(settings()->pushToTalkShortcut(), QStringLiteral("Alt+Shift+V"));
    QCOMPARE(view.root->property("keysSeen").toInt(), 2); // Control, then K

    view.click("voiceModePushToTalk");
    QCOMPARE(settings()->voiceActivationMode(), QStringLiteral("push-to-talk"));
    QCOMPARE(view.text("pushToTalkCapture"), QStringLiteral("Alt + Shift + V"));
    QVERIFY(!view.find("pushToTalkStatus"));
  }

  // One status line: the last capture's text first, else what the registration says.
  void statusLine_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QVariant>("error");
    QTest::addColumn<bool>("afterCapture");
    QTest::addColumn<QString>("line");
    QTest::newRow("idle") << "idle" << QVariant() << false << "";
    QTest::newRow("registered") << "registered" << QVariant() << false
                                << "The shortcut is registered in the desktop app.";
    QTest::newRow("error text") << "error" << QVariant("Choose a shortcut for push-to-talk.") << false
                                << "Choose a shortcut for push-to-talk.";
    QTest::newRow("error key")
        << "error" << QVariant("pushToTalk.registerFailed") << false
        << "The shortcut could not be registered. Another app may already be using it.";
    QTest::newRow("unsupported") << "unsupported" << QVariant("pushToTalk.desktopOnly") << false
                                 << "Global push-to-talk only works in the desktop app.";
    QTest::newRow("capture text first")
        << "registered" << QVariant() << true << "Shortcut capture cancelled.";
  }
  void statusLine() {
    QFETCH(QString, status);
    QFETCH(QVariant, error);
    QFETCH(bool, afterCapture);
    QFETCH(QString, line);
    settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
    settings()->setPushToTalkRegistrationState(status, error);
    View view(m_client->context(), audioTab);
    QVERIFY(view.root);
    QVERIFY(QTest::qWaitForWindowActive(&view.window()));
    if (afterCapture) {
      view.click("pushToTalkCapture");
      view.key(Qt::Key_Escape);
      QCOMPARE(view.text("pushToTalkCapture"), QStringLiteral("Alt + Shift + V"));
    }
    QCOMPARE(view.text("pushToTalkStatus"), line);
  }

  // The frame: tabs by name, the server tab only with an open server (else the profile slot), the reset
  // signal, and the ways to close: Escape (not while capturing), the close button, the backdrop.
  void dialogFrame() {
    QVERIFY(m_client->signIn(QStringLiteral("ada")));
    View view(m_client->context(), dialog);
    QVERIFY(view.root);
    QVERIFY(QTest::qWaitForWindowActive(&view.window()));
    QObject* dialog = view.root->property("dialog").value<QObject*>();
    dialog->setProperty("profileTab", view.root->property("profile"));
    QSignalSpy reset(dialog, SIGNAL(resetShortcutRequested()));

    QMetaObject::invokeMethod(dialog, "openOn", Q_ARG(QVariant, QStringLiteral("server")));
    QTRY_VERIFY(view.find("profileSlot"));
    QVERIFY(!view.find("settingsNav_server"));
    QCOMPARE(dialog->property("currentTab").toString(), QStringLiteral("profile"));

    view.click("settingsNav_audio");
    QTRY_VERIFY(view.find("audioSettingsTab"));
    settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
    view.click("pushToTalkReset");
    QCOMPARE(reset.count(), 1);
    // A plain Escape while capturing cancels the capture, not the dialog; the next one closes it.
    view.click("pushToTalkCapture");
    view.key(Qt::Key_Escape);
    QCOMPARE(view.text("pushToTalkStatus"), QStringLiteral("Shortcut capture cancelled."));
    QVERIFY(dialog->property("visible").toBool());
    view.key(Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(!view.find("audioSettingsTab"));

    QMetaObject::invokeMethod(dialog, "openOn", Q_ARG(QVariant, QStringLiteral("security")));
    QTRY_VERIFY(view.find("securitySettingsTab"));
    view.click("settingsClose");
    QTRY_VERIFY(!dialog->property("visible").toBool());

    // With a server open the server tab shows; it falls back to the profile when the server is left.
    QVERIFY(m_client->connectHub());
    QVERIFY(m_client->openServer(m_service.ids().lounge));
    QMetaObject::invokeMethod(dialog, "openOn", Q_ARG(QVariant, QStringLiteral("server")));
    QTRY_VERIFY(view.find("serverSettingsTab"));
    QVERIFY(view.find("mentionsSwitch"));
    m_client->context()->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    QTRY_VERIFY(view.find("profileSlot"));
    m_client->context()->workspace()->setActiveWorkspace(WorkspaceStore::server);
    QCOMPARE(dialog->property("currentTab").toString(), QStringLiteral("profile"));

    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(!dialog->property("visible").toBool());
  }

  // The security tab lists this account's sign-ins and signs the others out.
  void securityTab() {
    TestClient other(m_service.baseUrl());
    QVERIFY(other.signIn(QStringLiteral("bruno")));
    QVERIFY(m_client->signIn(QStringLiteral("bruno")));
    View view(m_client->context(), dialog);
    QVERIFY(view.root);
    QObject* dialog = view.root->property("dialog").value<QObject*>();
    QMetaObject::invokeMethod(dialog, "openOn", Q_ARG(QVariant, QStringLiteral("security")));
    QTRY_VERIFY(view.find("sessionRow"));
    QObject* sessions = view.find("securitySettingsTab")->findChild<QObject*>("sessionsViewModel");
    QVERIFY(sessions);
    QVERIFY(sessions->property("sessions").toList().size() >= 2);
    QVERIFY(view.find("revokeSession"));
    view.click("revokeOtherSessions");
    QTRY_COMPARE(sessions->property("sessions").toList().size(), 1);
    QVERIFY(!view.find("revokeSession"));
    QVERIFY(!view.find("revokeOtherSessions")->isEnabled());
  }

  // A device that goes away while chosen: the choice falls back to the default.
  void removedOutputFallsBackToDefault() {
    bool ok = false;
    pactl({"info"}, &ok);
    if (!ok)
      QSKIP("PulseAudio is not running (scripts/test starts one)");
    const QString sink = QStringLiteral("murmela_settings_extra");
    const QString module = pactl({"load-module", "module-null-sink", "sink_name=" + sink}, &ok);
    QVERIFY(ok);
    View view(m_client->context(), audioTab);
    QVERIFY(view.root);
    QObject* list = view.find("audioSettingsTab")->findChild<QObject*>("audioDeviceList");
    QVERIFY(list);
    const auto listed = [&] {
      const QVariantList outputs = list->property("outputs").toList();
      return std::any_of(outputs.begin(), outputs.end(),
                         [&](const QVariant& d) { return d.toMap().value("id").toString() == sink; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(listed(), 10000);
    settings()->setOutputDeviceId(sink);
    QCOMPARE(view.find("outputDeviceChoice")->property("currentIndex").toInt() > 0, true);

    pactl({"unload-module", module}, &ok);
    QVERIFY(ok);
    QTRY_VERIFY_WITH_TIMEOUT(!settings()->outputDeviceId().has_value(), 10000);
    QVERIFY(!listed());
    QCOMPARE(view.find("outputDeviceChoice")->property("currentIndex").toInt(), 0);
  }

  // The microphone test on a sine source: the level rises; another (silent) input restarts it; stopping
  // ends the capture at 0.
  void meterFollowsTheMicrophone() {
    bool ok = false;
    pactl({"info"}, &ok);
    if (!ok)
      QSKIP("PulseAudio is not running (scripts/test starts one)");
    const QString source = QStringLiteral("murmela_settings_sine");
    const QString module =
        pactl({"load-module", "module-sine-source", "source_name=" + source, "frequency=440"}, &ok);
    QVERIFY(ok);
    const auto cleanup = qScopeGuard([&] { pactl({"unload-module", module}); });
    const auto inputListed = [](const QString& id) {
      const auto inputs = QMediaDevices::audioInputs();
      return std::any_of(inputs.begin(), inputs.end(), [&](const auto& d) { return d.id() == id.toUtf8(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(inputListed(source), 10000);
    settings()->setMicDeviceId(source);

    View view(m_client->context(), audioTab);
    QVERIFY(view.root);
    QVERIFY(QTest::qWaitForWindowActive(&view.window()));
    QObject* meter = view.find("audioSettingsTab")->findChild<QObject*>("microphoneLevelMeter");
    QVERIFY(meter);
    QCOMPARE(view.text("microphoneTest"), QStringLiteral("Test microphone"));
    view.click("microphoneTest");
    QVERIFY(meter->property("capturing").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(meter->property("level").toDouble() > 10, 10000);
    QCOMPARE(view.text("microphoneTest"), QStringLiteral("Stop test"));

    const QString silent = QStringLiteral("murmela_null_source");
    if (inputListed(silent)) {
      settings()->setMicDeviceId(silent);
      QVERIFY(meter->property("capturing").toBool());
      QTRY_COMPARE_WITH_TIMEOUT(meter->property("level").toDouble(), 0.0, 10000);
      settings()->setMicDeviceId(source);
      QTRY_VERIFY_WITH_TIMEOUT(meter->property("level").toDouble() > 10, 10000);
    }

    view.click("microphoneTest");
    QVERIFY(!meter->property("capturing").toBool());
    QCOMPARE(meter->property("level").toDouble(), 0.0);
    QCOMPARE(view.text("microphoneTest"), QStringLiteral("Test microphone"));
  }
};

QTEST_MAIN(SettingsQmlTest)
#include "tst_settings_qml.moc"
