#include "ClientLayer.h"

#include "VoiceSetup.h"
#include "core/ClientContext.h"
#include "desktop/DesktopModules.h"
#include "shell/Shell.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace murmela {

namespace {
ClientContext::Options contextOptions(SessionStorage* sessionStorage) {
  ClientContext::Options options;
  options.sessionStorage = sessionStorage;
  return options;
}
} // namespace

ClientLayer::ClientLayer(QQuickWindow* window, HostBridge* bridge, const EngineSetup& setup,
                         SessionStorage* sessionStorage, QObject* parent) :
    QObject(parent),
    m_engine(std::make_unique<QQmlEngine>()),
    m_context(std::make_unique<ClientContext>(contextOptions(sessionStorage), bridge)) {
  // The module is linked statically and its resources live under qrc:/Murmela.
  m_engine->addImportPath(QStringLiteral("qrc:/"));
  m_context->attachTo(m_engine.get());
  installDesktopModules(*m_context);
  // The shell starts with the layer, before any screen: it reads the start links and syncs the tray.
  Shell::of(m_context.get());
  installVoice(m_context.get());
  if (setup)
    setup(*m_engine);

  QQmlComponent component(m_engine.get());
  component.setData("import Murmela\nMain {}\n", QUrl(QStringLiteral("qrc:/Murmela/ClientRoot.qml")));
  QObject* object = component.beginCreate(m_engine->rootContext());
  auto* root = qobject_cast<QQuickItem*>(object);
  if (!root) {
    m_error = component.errorString();
    delete object;
    qWarning().noquote() << "[app] the client layer failed to load:" << m_error;
    return;
  }
  root->setParentItem(window->contentItem());
  component.completeCreate();
  m_root = root;
}

ClientLayer::~ClientLayer() {
  // Items go first so that no binding runs against a context that is being destroyed.
  delete m_root.data();
  m_engine.reset();
  m_context.reset();
}

} // namespace murmela
