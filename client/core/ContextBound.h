#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

namespace murmela {

class ClientContext;

// A QML type that works on the client context: it takes the engine's context when QML completes it,
// or the one it is given first (objects built in C++ and in tests). The context is bound once.
class ContextBound : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ANONYMOUS
  Q_INTERFACES(QQmlParserStatus)
public:
  ClientContext* context() const;
  // Binds the context unless one is bound already; null binds nothing.
  void attach(ClientContext* context);

  void classBegin() override {}
  void componentComplete() override;

protected:
  explicit ContextBound(QObject* parent = nullptr);
  // Runs once, when the context arrives.
  virtual void contextAttached() {}
  // Runs when QML has completed the object, after the context was attached (or found missing).
  virtual void completed() {}

private:
  QPointer<ClientContext> m_context;
};

} // namespace murmela
