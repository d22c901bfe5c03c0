/*
 * Runs the editing of one message: the stored content is loaded into a draft editor, and saving
 * sends the encoded draft and puts the answer into the message store. A non-empty message id means
 * editing is under way, and the replies compare against it because another message may have been
 * opened meanwhile. The context has to be set before saving does anything.
 */
#include "MessageEditorModel.h"

#include "core/ClientContext.h"
#include "core/api/MessageApi.h"
#include "core/state/MessageStore.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

namespace murmela {

MessageEditorModel::MessageEditorModel(QObject* parent) : QObject(parent), m_editor(new DraftEditor(this)) {}

// Falls back to the QML engine's context only when none was set by the time the component is
// complete.
void MessageEditorModel::componentComplete() {
  if (!m_context)
    setContext(ClientContext::of(qmlEngine(this)));
}

void MessageEditorModel::setContext(ClientContext* context) {
  m_context = context;
  m_editor->setContext(context);
}

void MessageEditorModel::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  m_editor->setServerId(serverId);
  Q_EMIT serverIdChanged();
}

void MessageEditorModel::begin(const QVariant& message) {
  const QVariantMap record = message.toMap();
  m_messageId = record.value(QStringLiteral("id")).toString();
  m_channelId = record.value(QStringLiteral("channelId")).toString();
  m_stored = record.value(QStringLiteral("content")).toString();
  // A save still running for an earlier message must not block saving this one.
  m_saving = false;
  m_editor->reset(m_stored);
  Q_EMIT stateChanged();
}

void MessageEditorModel::close() {
  m_messageId.clear();
  m_channelId.clear();
  m_stored.clear();
  m_saving = false;
  Q_EMIT stateChanged();
}

void MessageEditorModel::cancel() {
  // The draft goes back first, since closing clears the stored content it is restored from.
  m_editor->reset(m_stored);
  close();
}

void MessageEditorModel::save() {
  if (!editing() || m_saving || !m_context)
    return;
  const QString content = m_editor->encodedText().trimmed();
  if (content == m_stored) {
    close();
    return;
  }
  m_saving = true;
  Q_EMIT stateChanged();
  const QString messageId = m_messageId;
  m_context->messageApi()
      ->edit(m_channelId, messageId, content)
      .then(
          this,
          [this, messageId](const Message& message) {
            // The store takes the new content even when the editor has moved on to another
            // message.
            m_context->messages()->updateMessage(message);
            if (messageId != m_messageId)
              return;
            m_editor->reset(message.content);
            close();
          },
          [this, messageId](const ApiError& error) {
            // On failure the draft stays open for another try; the toast appears in either case.
            if (messageId == m_messageId) {
              m_saving = false;
              Q_EMIT stateChanged();
            }
            m_context->toasts()->error(
                resolveErrorMessage(m_context->localization(), &error, QStringLiteral("chat.editFailed")));
          });
}

} // namespace murmela
