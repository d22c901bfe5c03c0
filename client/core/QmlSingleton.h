#pragma once

#include <QJSEngine>
#include <QObject>

namespace murmela {

// Singletons handed to QML belong to the ClientContext, never to the engine.
template <typename T> T* exposeToQml(T* object) {
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}

} // namespace murmela
