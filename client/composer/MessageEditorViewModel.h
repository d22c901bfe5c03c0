#pragma once

#include "DraftEditor.h"
#include "core/ContextBound.h"

#include "core/ClientContext.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace murmela {

class ClientContext;

// Editing one of the user's own messages: the draft starts from the stored content (mentions decoded),
// saving sends the encoded text only when it differs, and the answer replaces the message in the store.
class MessageEditorViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  Q_PROPERTY(murmela::DraftEditor* editor READ editor CONSTANT)
  Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(QString messageId READ messageId NOTIFY stateChanged)
public:
  explicit MessageEditorViewModel(QObject* parent = nullptr);

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  DraftEditor* editor() const { return m_editor; }
  bool editing() const { return !m_messageId.isEmpty(); }
  bool saving() const { return m_saving; }
  QString messageId() const { return m_messageId; }

  // The message as the stream hands it over ({id, channelId, content, ...}).
  Q_INVOKABLE void begin(const QVariant& message);
  Q_INVOKABLE void save();
  Q_INVOKABLE void cancel();

Q_SIGNALS:
  void serverIdChanged();
  void stateChanged();

private:
  void contextAttached() override;
  void close();

  DraftEditor* m_editor;
  QString m_serverId;
  QString m_channelId;
  QString m_messageId;
  QString m_stored;
  bool m_saving = false;
};

} // namespace murmela
