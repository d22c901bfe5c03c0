/*
 * Registers the controls' QML types as an engine plugin and gives the importing engine its icon
 * provider, unless one exists.
 */
#include "IconProvider.h"

#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>

extern void qml_register_types_Murmela_Controls();
Q_GHS_KEEP_REFERENCE(qml_register_types_Murmela_Controls)

// Every engine that imports the controls gets the icon images they draw.
class MurmelaControlsPlugin : public QQmlEngineExtensionPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QQmlEngineExtensionInterface_iid)

public:
  explicit MurmelaControlsPlugin(QObject* parent = nullptr) : QQmlEngineExtensionPlugin(parent) {
    // Reading the address through a volatile keeps the linker from dropping the registration.
    volatile auto registration = &qml_register_types_Murmela_Controls;
    Q_UNUSED(registration);
  }

  void initializeEngine(QQmlEngine* engine, const char* uri) override {
    Q_UNUSED(uri);
    // The engine takes ownership of the provider.
    if (!engine->imageProvider(QStringLiteral("icon")))
      engine->addImageProvider(QStringLiteral("icon"), new murmela::controls::IconProvider);
  }
};

#include "ControlsPlugin.moc"
