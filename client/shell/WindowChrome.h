#pragma once

#include "desktop/HostEventSubscription.h"

#include <QObject>
#include <QQmlEngine>

namespace murmela {

class ClientContext;

// What the client-drawn title bar needs of the host window. Without a host the buttons are hidden and
// every operation does nothing.
class WindowChrome : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool desktopHost READ desktopHost CONSTANT)
  Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
public:
  explicit WindowChrome(HostBridge* bridge, QObject* parent = nullptr);
  static WindowChrome* create(QQmlEngine* qml, QJSEngine* js);

  bool desktopHost() const { return m_bridge != nullptr; }
  bool maximized() const { return m_maximized; }

  Q_INVOKABLE void minimize();
  Q_INVOKABLE void toggleMaximize();
  Q_INVOKABLE void close();
  Q_INVOKABLE void startDragging();
  // The maximised state is read again from the window after every resize.
  Q_INVOKABLE void refreshMaximized();

Q_SIGNALS:
  void maximizedChanged();

private:
  void windowOperation(const QString& operation);

  HostBridge* m_bridge = nullptr;
  bool m_maximized = false;
  HostEventSubscription m_resized;
};

} // namespace murmela
