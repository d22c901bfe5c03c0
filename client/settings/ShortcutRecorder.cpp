/*
 * Turns key events of a window into a stored shortcut. start() installs this object as the
 * window's event filter, eventFilter() names each pressed key, and handleKey() has it judged by
 * captureShortcut() and then stores, stops or goes on. m_window is both the filtered window and
 * the capturing state, so it is set and cleared together with the filter.
 */
#include "ShortcutRecorder.h"

#include "KeyNames.h"
#include "core/ClientContext.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/Shortcut.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QSysInfo>

namespace murmela {

ShortcutRecorder::ShortcutRecorder(QObject* parent) : ContextBound(parent) {}

ShortcutRecorder::~ShortcutRecorder() {
  if (m_window)
    m_window->removeEventFilter(this);
}

void ShortcutRecorder::setItem(QQuickItem* item) {
  if (m_item == item)
    return;
  // Must come before the swap: a running capture belongs to the old item's window.
  stop();
  m_item = item;
  Q_EMIT itemChanged();
}

QString ShortcutRecorder::platformName() const {
  return QSysInfo::productType();
}

void ShortcutRecorder::start() {
  // Runs ahead of the guard, so the old text goes even when capturing is already on or there is no
  // window.
  setTextKey({});
  if (isCapturing() || !m_item || !m_item->window())
    return;
  m_window = m_item->window();
  m_window->installEventFilter(this);
  Q_EMIT capturingChanged();
}

void ShortcutRecorder::stop() {
  if (!m_window)
    return;
  m_window->removeEventFilter(this);
  // Cleared before the signal, so that listeners reading isCapturing() get false.
  m_window = nullptr;
  Q_EMIT capturingChanged();
}

void ShortcutRecorder::clearText() {
  setTextKey({});
}

QString ShortcutRecorder::format(const QString& shortcut) const {
  return formatShortcut(shortcut, platformName()).value_or(QString());
}

void ShortcutRecorder::setTextKey(const QString& key) {
  if (m_textKey == key)
    return;
  m_textKey = key;
  Q_EMIT captureTextKeyChanged();
}

void ShortcutRecorder::handleKey(const QString& keyName, Qt::KeyboardModifiers modifiers) {
  const ShortcutCapture result =
      captureShortcut(keyName, modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier),
                      modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::MetaModifier));
  // stop() leaves the text alone, so the cancelled message set here stays visible after capturing
  // ends.
  setTextKey(result.textKey);
  if (result.shortcut) {
    if (context())
      context()->settings()->setPushToTalkShortcut(*result.shortcut);
    stop();
  } else if (result.textKey == QLatin1String("pushToTalk.captureCancelled")) {
    stop();
  }
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window)
    return false;
  switch (event->type()) {
  case QEvent::KeyPress: {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Shift+K can arrive as Key_K with the control character \x0b as text; it is named "k"
    // and stored as CommandOrControl+Shift+K.
    handleKey(producedKeyName(key->key(), key->text()), key->modifiers());
    return true;
  }
  case QEvent::KeyRelease:
    // Taken only while capturing: the press that ends it removes the filter, so that key's release
    // reaches the window.
    return true;
  case QEvent::ShortcutOverride:
    // Accepted, so that no shortcut of the window fires and the press comes here.
    event->accept();
    return true;
  default:
    return false;
  }
}

} // namespace murmela
