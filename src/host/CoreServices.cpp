/*
 * Answers calls about the application, its window and the links it was started with. Each service
 * compares the operation name in turn, ignores the arguments and returns a future that is already
 * finished, so the work is done before call() returns. WindowService reads and changes the live
 * window, while DeepLinkService picks its links out of the arguments once, at construction.
 * PendingService refuses whatever it is asked.
 */
#include "CoreServices.h"

#include "AppIdentity.h"
#include "LinkForwarding.h"
#include "MainWindow.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QWindow>

namespace murmela::host {

QFuture<HostResult> AppService::call(const QString& operation, const QJsonObject&) {
  if (operation == QLatin1String("name"))
    return readyHostResult(HostResult::success(kProductName));
  if (operation == QLatin1String("version"))
    return readyHostResult(HostResult::success(kVersion));
  if (operation == QLatin1String("identifier"))
    return readyHostResult(HostResult::success(kBundleIdentifier));
  if (operation == QLatin1String("bundle_type"))
    return readyHostResult(HostResult::success(QStringLiteral("deb")));
  // qVersion() reports the Qt library loaded at run time, which can differ from the one used to
  // build.
  if (operation == QLatin1String("shell_version"))
    return readyHostResult(HostResult::success(QString::fromLatin1(qVersion())));
  return unsupported(name(), operation);
}

namespace {
QJsonObject sizeJson(const QSize& size) {
  return {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
}
QJsonObject pointJson(const QPoint& point) {
  return {{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
}
} // namespace

QFuture<HostResult> WindowService::call(const QString& operation, const QJsonObject&) {
  // Looked up by label on each call, not stored, so no pointer to a destroyed window is kept here.
  QWindow* window = findWindow(m_label);
  if (!window)
    return readyHostResult(HostResult::failure(QStringLiteral("window not found: %1").arg(m_label)));
  // Taken once before any operation runs; unminimize and toggle_maximize below work from this
  // snapshot.
  const Qt::WindowStates states = window->windowStates();
  const auto ok = [](QJsonValue value = QJsonValue::Null) {
    return readyHostResult(HostResult::success(value));
  };

  if (operation == QLatin1String("is_focused"))
    return ok(window->isActive());
  if (operation == QLatin1String("is_visible"))
    return ok(window->isVisible());
  if (operation == QLatin1String("is_minimized"))
    return ok(bool(states & Qt::WindowMinimized));
  if (operation == QLatin1String("is_maximized"))
    return ok(bool(states & Qt::WindowMaximized));
  if (operation == QLatin1String("is_fullscreen"))
    return ok(bool(states & Qt::WindowFullScreen));
  if (operation == QLatin1String("is_decorated"))
    return ok(!(window->flags() & Qt::FramelessWindowHint));
  // Fixed answers that read nothing from the window, so code that ever restricts resizing, closing
  // or input has to change them as well.
  if (operation == QLatin1String("is_resizable") || operation == QLatin1String("is_maximizable") ||
      operation == QLatin1String("is_minimizable") || operation == QLatin1String("is_closable") ||
      operation == QLatin1String("is_enabled"))
    return ok(true);
  if (operation == QLatin1String("is_always_on_top"))
    return ok(bool(window->flags() & Qt::WindowStaysOnTopHint));
  if (operation == QLatin1String("title"))
    return ok(window->title());
  if (operation == QLatin1String("scale_factor"))
    return ok(window->devicePixelRatio());
  // Qt measures windows in device-independent pixels; multiplying by the ratio gives physical
  // ones, so 1280 x 800 at a ratio of 1.5 is reported as 1920 x 1200.
  if (operation == QLatin1String("inner_size") || operation == QLatin1String("outer_size"))
    return ok(sizeJson(window->size() * window->devicePixelRatio()));
  if (operation == QLatin1String("inner_position") || operation == QLatin1String("outer_position"))
    return ok(pointJson(window->position() * window->devicePixelRatio()));
  if (operation == QLatin1String("show")) {
    window->show();
    return ok();
  }
  if (operation == QLatin1String("set_focus")) {
    window->requestActivate();
    return ok();
  }
  if (operation == QLatin1String("unminimize")) {
    // Clears only the minimized bit, so a window that was maximized before being minimized comes
    // back maximized.
    window->setWindowStates(states & ~Qt::WindowMinimized);
    return ok();
  }
  if (operation == QLatin1String("minimize")) {
    window->showMinimized();
    return ok();
  }
  if (operation == QLatin1String("toggle_maximize") ||
      operation == QLatin1String("internal_toggle_maximize")) {
    states& Qt::WindowMaximized ? window->showNormal() : window->showMaximized();
    return ok();
  }
  if (operation == QLatin1String("close")) {
    window->close(); // a close request: the window hides
    return ok();
  }
  if (operation == QLatin1String("start_dragging")) {
    // The window system carries out the move itself, so success means only that the move has
    // begun.
    if (!window->startSystemMove())
      return readyHostResult(
          HostResult::failure(QStringLiteral("the window system refused to start a move")));
    return ok();
  }
  if (operation == QLatin1String("request_user_attention")) {
    // A duration of 0 keeps the alert on until the window becomes active.
    window->alert(0);
    return ok();
  }
  return unsupported(name(), operation);
}

DeepLinkService::DeepLinkService(QStringList schemes, const QStringList& arguments) :
    m_schemes(std::move(schemes)) {
  // Runs in the body because isDeepLink() reads m_schemes, which the initializer list has set by
  // then. Other arguments, such as "--hidden", are left out.
  for (const QString& argument : arguments) {
    if (isDeepLink(argument))
      m_startLinks << argument;
  }
}

bool DeepLinkService::isDeepLink(const QString& text) const {
  if (!isWellFormedLink(text))
    return false;
  for (const QString& scheme : m_schemes) {
    // The colon is part of the comparison, so the scheme "murmela" does not match "murmelax:open".
    // Case is ignored, so "MURMELA:" matches.
    if (text.startsWith(scheme + QLatin1Char(':'), Qt::CaseInsensitive))
      return true;
  }
  return false;
}

QFuture<HostResult> DeepLinkService::call(const QString& operation, const QJsonObject&) {
  if (operation != QLatin1String("get_current"))
    return unsupported(name(), operation);
  // No links gives null, not an empty array. The list is not cleared on reading, so repeated calls
  // return the same links.
  if (m_startLinks.isEmpty())
    return readyHostResult(HostResult::success(QJsonValue::Null));
  return readyHostResult(HostResult::success(QJsonArray::fromStringList(m_startLinks)));
}

// Answers with a finished failure naming the service and the operation, so a caller gets a reply
// and does not wait on a future that never ends.
QFuture<HostResult> PendingService::call(const QString& operation, const QJsonObject&) {
  return readyHostResult(
      HostResult::failure(QStringLiteral("%1.%2 is not available in this build yet").arg(m_name, operation)));
}

} // namespace murmela::host
