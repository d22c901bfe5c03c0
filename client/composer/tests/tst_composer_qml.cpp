// The channel composer rendered offscreen under the channel view, against the local service; the build
// names the user under test and the listening one (ada and bruno unless told).
#include "ComposerFixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#ifdef MURMELA_IMPORT_QML_PLUGIN
#include <QQmlEngineExtensionPlugin>
Q_IMPORT_QML_PLUGIN(MurmelaPlugin)
#endif

class Setup : public QObject {
  Q_OBJECT
public Q_SLOTS:
  void applicationAvailable() { m_started = m_fixture.start(); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    if (!m_started)
      qFatal("the local service or the two client layers did not start");
    engine->addImportPath(QStringLiteral("qrc:/"));
    m_fixture.context()->attachTo(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
  }

private:
#ifdef COMPOSER_USER
  murmela::testing::ComposerFixture m_fixture{QStringLiteral(COMPOSER_USER),
                                              QStringLiteral(COMPOSER_LISTENER)};
#else
  murmela::testing::ComposerFixture m_fixture;
#endif
  bool m_started = false;
};

QUICK_TEST_MAIN_WITH_SETUP(composer_qml, Setup)
#include "tst_composer_qml.moc"
