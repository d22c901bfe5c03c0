/*
 * Provides the frameless main window and the free functions that show or toggle it. A close
 * request never closes the window but conceals it, by hiding or minimising. The free functions
 * find the window by its object name, so callers need no pointer to it.
 */
#include "MainWindow.h"

#include "AppIdentity.h"

#include <QGuiApplication>

namespace murmela::host {

MainWindow::MainWindow() {
  setObjectName(kMainWindowLabel);
  setTitle(kProductName);
  setFlags(Qt::Window | Qt::FramelessWindowHint);
  resize(kInitialWindowSize);
  setMinimumSize(kMinimumWindowSize);
  connect(this, &QWindow::widthChanged, this, &MainWindow::resized);
  connect(this, &QWindow::heightChanged, this, &MainWindow::resized);
  connect(this, &QWindow::windowStateChanged, this, &MainWindow::resized);
}

void MainWindow::conceal() {
  if (m_closeBehaviour == CloseBehaviour::Minimise)
    showMinimized();
  else
    hide();
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::Close) {
    // Ignoring the event keeps the window alive so that it can be shown again.
    event->ignore();
    conceal();
    return true;
  }
  return QQuickWindow::event(event);
}

QWindow* findWindow(const QString& label) {
  const auto windows = QGuiApplication::topLevelWindows();
  for (QWindow* window : windows) {
    if (window->objectName() == label)
      return window;
  }
  return nullptr;
}

void showMainWindow() {
  QWindow* window = findWindow(kMainWindowLabel);
  if (!window)
    return;
  // Clears only the minimised bit, so a window that was maximised and then minimised comes back
  // maximised.
  window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
  window->show();
  window->requestActivate();
}

void toggleMainWindow() {
  QWindow* window = findWindow(kMainWindowLabel);
  if (!window)
    return;
  if (window->isVisible())
    window->hide();
  else
    showMainWindow();
}

} // namespace murmela::host
