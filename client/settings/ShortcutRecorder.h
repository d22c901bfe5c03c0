#pragma once

#include "core/ContextBound.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace murmela {

// Capturing the push-to-talk shortcut: while capturing, every key press anywhere in the item's window is
// taken before anything else sees it and read as a shortcut; a valid one is stored in the settings and
// ends capturing, anything else leaves its text and keeps capturing (a plain Escape ends it).
class ShortcutRecorder : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  // The item whose window is listened to (the capture button).
  Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
  Q_PROPERTY(bool capturing READ isCapturing NOTIFY capturingChanged)
  // The dictionary key of the last capture's text, empty when there is none.
  Q_PROPERTY(QString captureTextKey READ captureTextKey NOTIFY captureTextKeyChanged)
  Q_PROPERTY(QString platformName READ platformName CONSTANT)
public:
  explicit ShortcutRecorder(QObject* parent = nullptr);
  ~ShortcutRecorder() override;

  QQuickItem* item() const { return m_item; }
  void setItem(QQuickItem* item);
  bool isCapturing() const { return m_window != nullptr; }
  QString captureTextKey() const { return m_textKey; }
  QString platformName() const;

  // Starts capturing and clears the last text.
  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void clearText();
  // How a shortcut reads here; empty for none (shown as unassigned).
  Q_INVOKABLE QString format(const QString& shortcut) const;

  // One key press while capturing; what the window filter passes on.
  void handleKey(const QString& keyName, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
  void itemChanged();
  void capturingChanged();
  void captureTextKeyChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setTextKey(const QString& key);

  QPointer<QQuickItem> m_item;
  QPointer<QQuickWindow> m_window;
  QString m_textKey;
};

} // namespace murmela
