#pragma once

#include <QJSEngine>
#include <QObject>

namespace murmela {

// Singletons handed to QML belong to the ClientContext, never to the engine. A singleton class must
// not be default-constructible, or QML builds a separate instance of its own instead of calling create().
template <typename T> T* exposeToQml(T* object) {
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}

} // namespace murmela
