#include "ClientContext.h"

#include "state/ToastStore.h"

#include <QQmlEngine>

namespace murmela {

namespace {
constexpr const char* kEngineProperty = "_murmelaClientContext";
}

ClientContext::ClientContext(HostBridge* bridge, QObject* parent) :
    QObject(parent), m_bridge(bridge), m_toasts(new ToastStore(this)) {}

ClientContext::~ClientContext() = default;

ClientContext* ClientContext::of(const QQmlEngine* engine) {
  if (!engine)
    return nullptr;
  return qobject_cast<ClientContext*>(engine->property(kEngineProperty).value<QObject*>());
}

void ClientContext::attachTo(QQmlEngine* engine) {
  engine->setProperty(kEngineProperty, QVariant::fromValue<QObject*>(this));
}

} // namespace murmela
