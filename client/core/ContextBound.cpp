/*
 * Binds an object to its client context once, through attach() or on QML completion; completed()
 * runs even if none was found.
 */
#include "ContextBound.h"

#include "ClientContext.h"

#include <QDebug>

namespace murmela {

ContextBound::ContextBound(QObject* parent) : QObject(parent) {}

ClientContext* ContextBound::context() const {
  return m_context;
}

void ContextBound::attach(ClientContext* context) {
  if (m_context || !context)
    return;
  // Set before the hook runs, so contextAttached() can use context().
  m_context = context;
  contextAttached();
}

void ContextBound::componentComplete() {
  if (!m_context)
    attach(ClientContext::of(qmlEngine(this)));
  if (!m_context)
    qWarning().noquote() << "[core]" << metaObject()->className() << "has no client context";
  completed();
}

} // namespace murmela
