/*
 * Sends the title bar's window commands to the host and mirrors the window's maximised state for
 * QML. Commands do not touch that state themselves; it is read back from the host at construction
 * and on each resize event.
 */
#include "WindowChrome.h"

#include "core/ClientContext.h"
#include "core/QmlSingleton.h"

#include <QDebug>

namespace murmela {

WindowChrome::WindowChrome(HostBridge* bridge, QObject* parent) :
    QObject(parent), m_bridge(bridge),
    m_resized(bridge, QStringLiteral("window://resized"), [this](const QJsonValue&) { refreshMaximized(); }) {
  // Reads the initial state, since a window that starts maximised need not send a resize event.
  refreshMaximized();
}

WindowChrome* WindowChrome::create(QQmlEngine* qml, QJSEngine*) {
  ClientContext* context = ClientContext::of(qml);
  auto* chrome = new WindowChrome(context->hostBridge(), context);
  return exposeToQml(chrome);
}

void WindowChrome::minimize() {
  windowOperation(QStringLiteral("minimize"));
}
void WindowChrome::toggleMaximize() {
  windowOperation(QStringLiteral("toggle_maximize"));
}
void WindowChrome::close() {
  windowOperation(QStringLiteral("close"));
}
void WindowChrome::startDragging() {
  windowOperation(QStringLiteral("start_dragging"));
}

void WindowChrome::refreshMaximized() {
  if (!m_bridge)
    return;
  m_bridge->call(QStringLiteral("window"), QStringLiteral("is_maximized"))
      .then(this, [this](const HostResult& result) {
        // A failed call counts as not maximised. The signal fires only when the value differs, so
        // a drag with many resize events stays quiet.
        const bool maximized = result.ok && result.value.toBool();
        if (maximized != m_maximized) {
          m_maximized = maximized;
          Q_EMIT maximizedChanged();
        }
      });
}

void WindowChrome::windowOperation(const QString& operation) {
  if (!m_bridge)
    return;
  m_bridge->call(QStringLiteral("window"), operation).then(this, [operation](const HostResult& result) {
    if (!result.ok)
      qWarning().noquote() << "[app] window" << operation << "failed:" << result.error;
  });
}

} // namespace murmela
