#pragma once

#include "QuickSwitcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace murmela {

enum class KeyGuard { Pass, Block, ToggleQuickSwitcher };

// What the window does with a key before any item sees it: reload, developer tools and view source are
// blocked, Ctrl+K (Cmd+K) toggles the quick switcher. Cmd is Control on macOS and Meta elsewhere.
KeyGuard classifyKey(int key, Qt::KeyboardModifiers modifiers);

// The item under a scene point that takes text: an editable text input or text area, else null.
QQuickItem* editableTextItemAt(QQuickItem* root, const QPointF& scenePoint);

// Installed once on the whole window: the key guards above, Escape closing the quick switcher, and the
// edit menu for a secondary click on editable text (and nowhere else).
class InputGuards : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(murmela::QuickSwitcherModel* quickSwitcher READ quickSwitcher WRITE setQuickSwitcher NOTIFY
                 quickSwitcherChanged)
  // The switcher opens only while signed in.
  Q_PROPERTY(bool quickSwitcherEnabled MEMBER m_quickSwitcherEnabled NOTIFY quickSwitcherEnabledChanged)
public:
  explicit InputGuards(QObject* parent = nullptr);
  ~InputGuards() override;

  QQuickWindow* window() const { return m_window; }
  void setWindow(QQuickWindow* window);
  QuickSwitcherModel* quickSwitcher() const { return m_quickSwitcher; }
  void setQuickSwitcher(QuickSwitcherModel* model);

Q_SIGNALS:
  void windowChanged();
  void quickSwitcherChanged();
  void quickSwitcherEnabledChanged();
  // A secondary click on editable text: the edit menu opens there (scene coordinates).
  void editMenuRequested(QQuickItem* target, qreal x, qreal y);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool handleKey(QKeyEvent* event);

  QPointer<QQuickWindow> m_window;
  QPointer<QuickSwitcherModel> m_quickSwitcher;
  bool m_quickSwitcherEnabled = false;
};

} // namespace murmela
