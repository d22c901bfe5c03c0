#pragma once

#include "core/ContextBound.h"
#include "core/api/ApiCall.h"
#include "core/api/MessageRecords.h"
#include "core/content/LinkPreviewResolver.h"
#include "core/hub/TypingThrottle.h"

#include <QObject>
#include <QQmlEngine>

namespace murmela {

// The text composer of a conversation: its placeholder, sending (creating the direct conversation first
// for a drafted contact), the link preview and typing notifications. The field's text lives here so that
// a failed send can put it back.
class ConversationComposerViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY conversationIdChanged)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
  Q_PROPERTY(murmela::LinkPreviewResolver* linkPreview READ linkPreview CONSTANT)
public:
  explicit ConversationComposerViewModel(QObject* parent = nullptr);

  QString conversationId() const { return m_conversationId; }
  void setConversationId(const QString& id);
  QString text() const { return m_text; }
  // A change by the user: the link preview follows it and, with a conversation, typing is announced.
  void setText(const QString& text);
  QString placeholder() const;
  bool busy() const { return m_sending > 0; }
  bool canSend() const { return !busy() && !m_text.trimmed().isEmpty(); }
  LinkPreviewResolver* linkPreview() const { return m_linkPreview; }

  // Ends with the stored message; fails at once when there is nothing to send or nowhere to send it.
  ApiCall<Message> submit();
  Q_INVOKABLE void send() { submit(); }

Q_SIGNALS:
  void conversationIdChanged();
  void textChanged();
  void placeholderChanged();
  void busyChanged();
  void canSendChanged();

private:
  void contextAttached() override;
  void post(const QString& conversationId, const QString& text, ApiCall<Message> out);
  void fail(const QString& text, const ApiError& error, ApiCall<Message> out);
  void changeSending(int delta);

  LinkPreviewResolver* m_linkPreview;
  QString m_conversationId;
  QString m_text;
  int m_sending = 0;
  TypingThrottle m_typing{2000};
};

} // namespace murmela
