#include "host/HostApp.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(MurmelaPlugin)

int main(int argc, char** argv) {
  return murmela::host::run(argc, argv);
}
