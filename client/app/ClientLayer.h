#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>
#include <memory>

class QQmlEngine;

class QQuickWindow;

namespace murmela {

class ClientContext;
class HostBridge;
class SessionStorage;

// One lifetime of the client layer inside a window: its engine, its ClientContext and its root item.
// Destroying it and building a new one is a reload of the client layer; the window stays.
class ClientLayer : public QObject {
  Q_OBJECT
public:
  using EngineSetup = std::function<void(QQmlEngine& engine)>;

  // bridge may be null: the client then runs as a plain page without a host.
  // sessionStorage, when given, outlives the layer (the window's); else the layer has its own.
  ClientLayer(QQuickWindow* window, HostBridge* bridge, const EngineSetup& setup = {},
              SessionStorage* sessionStorage = nullptr, QObject* parent = nullptr);
  ~ClientLayer() override;

  bool isLoaded() const { return m_root != nullptr; }
  QString errorString() const { return m_error; }
  QQmlEngine* engine() const { return m_engine.get(); }
  ClientContext* context() const { return m_context.get(); }
  QQuickItem* rootItem() const { return m_root; }

private:
  std::unique_ptr<QQmlEngine> m_engine;
  std::unique_ptr<ClientContext> m_context;
  QPointer<QQuickItem> m_root;
  QString m_error;
};

} // namespace murmela
