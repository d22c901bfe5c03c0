/*
 * Filters the events of one window before its items get them. classifyKey decides from key and
 * modifiers alone, and the filter acts on its verdict by swallowing the key or toggling the
 * switcher. A right click is hit-tested through the item tree for editable text and then passes
 * on. Window and switcher are held by QPointer, so either may be destroyed first.
 */
#include "InputGuards.h"

#include "QuickSwitcher.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace murmela {

KeyGuard classifyKey(int key, Qt::KeyboardModifiers modifiers) {
  modifiers &= ~Qt::KeypadModifier;
  const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool alt = modifiers & Qt::AltModifier;
  switch (key) {
  case Qt::Key_F5:
  case Qt::Key_F12:
  case Qt::Key_Refresh:
    return KeyGuard::Block;
  case Qt::Key_R:
  case Qt::Key_U:
    return command ? KeyGuard::Block : KeyGuard::Pass;
  case Qt::Key_I:
    return command && (shift || alt) ? KeyGuard::Block : KeyGuard::Pass;
  case Qt::Key_J:
    return command && shift ? KeyGuard::Block : KeyGuard::Pass;
  case Qt::Key_K:
    return command && !shift && !alt ? KeyGuard::ToggleQuickSwitcher : KeyGuard::Pass;
  default:
    return KeyGuard::Pass;
  }
}

namespace {
// Matched by class name, since these Qt Quick types are private; inherits also accepts subclasses
// such as the TextField of Qt Quick Controls.
bool isEditableText(const QQuickItem* item) {
  if (!item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit"))
    return false;
  return item->isEnabled() && !item->property("readOnly").toBool();
}

// The topmost visible item under the point, descending into children drawn above their parent.
QQuickItem* deepestItemAt(QQuickItem* item, const QPointF& scenePoint) {
  if (!item->isVisible() || !item->isEnabled())
    return nullptr;
  const bool inside = item->contains(item->mapFromScene(scenePoint));
  // Children may reach beyond their parent's bounds, so a miss ends the search only at a clipping
  // item.
  if (item->clip() && !inside)
    return nullptr;
  QList<QQuickItem*> children = item->childItems();
  // Siblings are drawn by z and, at equal z, in child order. The stable sort keeps that order and
  // the backward walk meets the topmost first: with z values 0, 1, 0 the second child is tried
  // first, then the third, then the first.
  std::stable_sort(children.begin(), children.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    if (QQuickItem* found = deepestItemAt(*it, scenePoint))
      return found;
  }
  return inside ? item : nullptr;
}
} // namespace

QQuickItem* editableTextItemAt(QQuickItem* root, const QPointF& scenePoint) {
  // The hit may be a child inside a text field, so the search climbs the parents until one takes
  // text.
  for (QQuickItem* item = root ? deepestItemAt(root, scenePoint) : nullptr; item; item = item->parentItem()) {
    if (isEditableText(item))
      return item;
  }
  return nullptr;
}

InputGuards::InputGuards(QObject* parent) : QObject(parent) {}

InputGuards::~InputGuards() {
  if (m_window)
    m_window->removeEventFilter(this);
}

void InputGuards::setWindow(QQuickWindow* window) {
  if (window == m_window)
    return;
  if (m_window)
    m_window->removeEventFilter(this);
  m_window = window;
  if (m_window)
    m_window->installEventFilter(this);
  Q_EMIT windowChanged();
}

void InputGuards::setQuickSwitcher(QuickSwitcherModel* model) {
  if (model == m_quickSwitcher)
    return;
  m_quickSwitcher = model;
  Q_EMIT quickSwitcherChanged();
}

bool InputGuards::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window)
    return false;
  switch (event->type()) {
  case QEvent::KeyPress:
    return handleKey(static_cast<QKeyEvent*>(event));
  case QEvent::ShortcutOverride: {
    // Claimed here so that no item turns a guarded key into a shortcut of its own.
    auto* key = static_cast<QKeyEvent*>(event);
    if (classifyKey(key->key(), key->modifiers()) != KeyGuard::Pass) {
      // Accepting a ShortcutOverride makes Qt send the key as an ordinary KeyPress, which
      // handleKey then deals with.
      event->accept();
      return true;
    }
    return false;
  }
  case QEvent::MouseButtonPress: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      const QPointF point = mouse->scenePosition();
      if (QQuickItem* target = editableTextItemAt(m_window->contentItem(), point))
        Q_EMIT editMenuRequested(target, point.x(), point.y());
    }
    return false; // the client's own menus on other items still get their click
  }
  default:
    return false;
  }
}

bool InputGuards::handleKey(QKeyEvent* event) {
  switch (classifyKey(event->key(), event->modifiers())) {
  case KeyGuard::Block:
    return true;
  case KeyGuard::ToggleQuickSwitcher:
    // An open switcher can still be closed by the key after the enabled flag has gone off.
    if (m_quickSwitcher && (m_quickSwitcherEnabled || m_quickSwitcher->isOpen()))
      m_quickSwitcher->toggle();
    return true;
  case KeyGuard::Pass:
    break;
  }
  if (event->key() == Qt::Key_Escape && m_quickSwitcher && m_quickSwitcher->isOpen()) {
    m_quickSwitcher->close();
    return true;
  }
  return false;
}

} // namespace murmela
