#include "shell/ClientLayer.h"

#include <QApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(MurmelaPlugin)

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QQuickWindow window;
  window.resize(1280, 800);
  murmela::ClientLayer layer(&window, nullptr);
  window.show();
  return app.exec();
}
