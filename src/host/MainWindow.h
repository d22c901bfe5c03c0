#pragma once

#include <QQuickWindow>

namespace murmela::host {

// The one main window, found everywhere by its label "main". A close request never destroys it: the
// window hides (or, on a desktop without a tray host, minimises) and the client layer stays loaded.
class MainWindow : public QQuickWindow {
  Q_OBJECT
public:
  enum class CloseBehaviour { Hide, Minimise };

  MainWindow();

  CloseBehaviour closeBehaviour() const { return m_closeBehaviour; }
  void setCloseBehaviour(CloseBehaviour behaviour) { m_closeBehaviour = behaviour; }
  // What "hidden" means on this desktop: off screen with a tray, minimised without one.
  void conceal();

Q_SIGNALS:
  void resized();

protected:
  bool event(QEvent* event) override;

private:
  CloseBehaviour m_closeBehaviour = CloseBehaviour::Hide;
};

QWindow* findWindow(const QString& label);
// Leaves the minimised state, shows and focuses the main window; a missing window does nothing.
void showMainWindow();
// The tray's primary click: hide when visible, show otherwise.
void toggleMainWindow();

} // namespace murmela::host
