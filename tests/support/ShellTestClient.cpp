#include "ShellTestClient.h"

#include "QuickTestSetup.h"

#include <QQmlComponent>

namespace murmela::testing {

ShellTestClient::~ShellTestClient() {
  // Items first, so that no binding runs against a context that is going away.
  delete m_root;
  m_engine.reset();
}

QQuickItem* ShellTestClient::show() {
  m_engine = std::make_unique<QQmlEngine>();
  prepareQmlEngine(m_engine.get(), context());
  m_window.resize(1280, 800);
  QQmlComponent component(m_engine.get());
  component.setData("import Murmela\nMain {}\n", QUrl(QStringLiteral("qrc:/Murmela/TestRoot.qml")));
  QObject* object = component.beginCreate(m_engine->rootContext());
  m_root = qobject_cast<QQuickItem*>(object);
  if (!m_root) {
    qWarning().noquote() << component.errorString();
    delete object;
    return nullptr;
  }
  m_root->setParentItem(m_window.contentItem());
  component.completeCreate();
  m_window.show();
  return m_root;
}

namespace {
// Views put their delegates under their content item, outside the QObject tree: walk the items too.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (item->objectName() == name)
    return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = findItem(child, name))
      return found;
  }
  return nullptr;
}
} // namespace

QQuickItem* ShellTestClient::find(const QString& objectName) const {
  return m_root ? findItem(m_window.contentItem(), objectName) : nullptr;
}

} // namespace murmela::testing
