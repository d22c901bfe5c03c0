/*
 * Builds an isolated client for tests, with temporary storage, credentials in memory and a network
 * that can be made to fail. A test may sign in first; show() then creates the engine and the QML
 * root, and find() looks items up in the window.
 */
#include "ShellTestClient.h"

#include "core/api/AuthApi.h"
#include "core/api/tests/support/Await.h"
#include "core/session/Session.h"
#include "core/settings/SettingsStore.h"

#include <QNetworkReply>
#include <QQmlComponent>

namespace murmela::testing {

QNetworkReply* FailingNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) {
  QNetworkRequest sent = request;
  // The whole path must match: "/api/servers" fails while "/api/servers/7/members" still goes
  // through. Only host and port change, so the request takes the normal route to a real connection
  // error.
  if (failing && request.url().path() == failingPath) {
    QUrl closed = request.url();
    closed.setHost(QStringLiteral("127.0.0.1"));
    closed.setPort(9);
    sent.setUrl(closed);
  }
  QNetworkReply* reply = QNetworkAccessManager::createRequest(op, sent, data);
  // Counts failed replies too, since finished is emitted for both outcomes.
  connect(reply, &QNetworkReply::finished, this, [this] { ++finished; });
  return reply;
}

ShellTestClient::ShellTestClient(const QUrl& service) {
  ClientContext::Options options;
  options.storagePath = m_dir.filePath(QStringLiteral("local-storage.json"));
  options.credentials = &m_credentials;
  options.serviceBaseUrl = service;
  options.network = &m_network;
  m_context = std::make_unique<ClientContext>(options, nullptr);
  // A fixed language keeps displayed texts independent of the machine's locale.
  m_context->settings()->setLocalePreference(QStringLiteral("en"));
}

ShellTestClient::~ShellTestClient() {
  // Items first, so that no binding runs against a context that is going away.
  delete m_root;
  // The engine goes before the context, because objects it owns may still use the context.
  m_engine.reset();
  m_context.reset();
}

bool ShellTestClient::signIn(const QString& identifier, const QString& password) {
  const ApiCall<SignInResult> call = m_context->authApi()->login(identifier, password);
  if (!await(call) || !call.value())
    return false;
  m_context->session()->persistSession(*call.value());
  return true;
}

QQuickItem* ShellTestClient::show() {
  m_engine = std::make_unique<QQmlEngine>();
  m_engine->addImportPath(QStringLiteral("qrc:/"));
  // Must come before the root is created, as the QML singletons find their context through the
  // engine.
  m_context->attachTo(m_engine.get());
  m_window.resize(1280, 800);
  QQmlComponent component(m_engine.get());
  component.setData("import Murmela\nMain {}\n", QUrl(QStringLiteral("qrc:/Murmela/TestRoot.qml")));
  // Creation is split so that the root already sits in the window when completeCreate() runs the
  // Component.onCompleted handlers.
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
  // Depth first, the item itself before its children; with duplicate names the first one met is
  // returned.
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
  // Null before show() has succeeded, as well as when no item has the name.
  return m_root ? findItem(m_window.contentItem(), objectName) : nullptr;
}

} // namespace murmela::testing
