// The channel view rendered offscreen against the local service: paging, jumps and live messages.
#include "TimelineFixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#ifdef MURMELA_IMPORT_QML_PLUGIN
#include <QQmlEngineExtensionPlugin>
Q_IMPORT_QML_PLUGIN(MurmelaPlugin)
#endif

using namespace murmela;

class Setup : public QObject {
  Q_OBJECT
public Q_SLOTS:
  void applicationAvailable() { m_started = m_fixture.start(200) && m_fixture.signInAda(); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    if (!m_started)
      qFatal("the local service or ada's client layer did not start");
    engine->addImportPath(QStringLiteral("qrc:/"));
    m_fixture.context()->attachTo(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
  }

private:
  murmela::testing::TimelineFixture m_fixture;
  bool m_started = false;
};

QUICK_TEST_MAIN_WITH_SETUP(timeline_qml, Setup)
#include "tst_timeline_qml.moc"
