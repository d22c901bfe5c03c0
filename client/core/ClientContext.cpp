#include "ClientContext.h"

#include "i18n/Localization.h"
#include "settings/SettingsStore.h"
#include "state/ToastStore.h"
#include "storage/LocalStorage.h"

#include <QQmlEngine>

namespace murmela {

namespace {
constexpr const char* kEngineProperty = "_murmelaClientContext";
}

ClientContext::ClientContext(HostBridge* bridge, QObject* parent) :
    ClientContext(LocalStorage::defaultFilePath(), bridge, parent) {}

ClientContext::ClientContext(const QString& storagePath, HostBridge* bridge, QObject* parent) :
    QObject(parent), m_bridge(bridge), m_toasts(new ToastStore(this)),
    m_localStorage(new LocalStorage(storagePath, this)), m_settings(new SettingsStore(m_localStorage, this)),
    m_localization(new Localization(m_settings, this)) {}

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
