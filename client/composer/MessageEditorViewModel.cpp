/*
 * Carries one message through loading, editing and saving, with the text itself held by a child
 * draft editor. The context arrives through the base class and is handed on to that editor.
 * Messages and replies can overlap, so a reply changes the editing state only if its message id is
 * still the current one.
 */
#include "MessageEditorViewModel.h"

#include "core/ClientContext.h"
#include "core/api/MessageApi.h"
#include "core/state/MessageStore.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

namespace murmela {

MessageEditorViewModel::MessageEditorViewModel(QObject* parent) :
    ContextBound(parent), m_editor(new DraftEditor(this)) {}

void MessageEditorViewModel::contextAttached() {
  m_editor->attach(context());
}

void MessageEditorViewModel::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  m_editor->setServerId(serverId);
  Q_EMIT serverIdChanged();
}

void MessageEditorViewModel::begin(const QVariant& message) {
  const QVariantMap record = message.toMap();
  m_messageId = record.value(QStringLiteral("id")).toString();
  m_channelId = record.value(QStringLiteral("channelId")).toString();
  m_stored = record.value(QStringLiteral("content")).toString();
  m_saving = false;
  // The draft is filled before the signal, so whoever reacts to the new state already finds the
  // right text.
  m_editor->reset(m_stored);
  Q_EMIT stateChanged();
}

void MessageEditorViewModel::close() {
  m_messageId.clear();
  m_channelId.clear();
  m_stored.clear();
  m_saving = false;
  Q_EMIT stateChanged();
}

void MessageEditorViewModel::cancel() {
  m_editor->reset(m_stored);
  close();
}

void MessageEditorViewModel::save() {
  if (!editing() || m_saving || !context())
    return;
  const QString content = m_editor->encodedText().trimmed();
  // Unchanged text closes the editor without a request; the comparison uses the encoded form, so
  // mentions count by id and not by label.
  if (content == m_stored) {
    close();
    return;
  }
  m_saving = true;
  Q_EMIT stateChanged();
  // The id is copied because `m_messageId` may be cleared or replaced before the reply comes.
  const QString messageId = m_messageId;
  context()
      ->messageApi()
      ->edit(m_channelId, messageId, content)
      .then(
          this,
          [this, messageId](const Message& message) {
            context()->messages()->updateMessage(message);
            if (messageId != m_messageId)
              return;
            // The draft takes the content the server returned, which may differ from what was
            // sent.
            m_editor->reset(message.content);
            close();
          },
          [this, messageId](const ApiError& error) {
            if (messageId == m_messageId) {
              m_saving = false;
              Q_EMIT stateChanged();
            }
            // The error is shown even if the editor was closed while the request ran.
            context()->toasts()->error(
                resolveErrorMessage(context()->localization(), &error, QStringLiteral("chat.editFailed")));
          });
}

} // namespace murmela
