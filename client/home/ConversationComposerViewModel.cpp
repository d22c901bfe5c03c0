/*
 * Holds the draft text of a conversation and takes it through sending. submit() checks it, empties
 * the field and raises the sending count, then posts at once or, for a drafted contact, first
 * creates the direct conversation and posts into that. Both routes end in post()'s success handler
 * or in fail(), which lower the count and settle the call submit() returned. The count stays up
 * across both requests, so a second submit() is turned down until the first has ended.
 */
#include "ConversationComposerViewModel.h"

#include "ConversationInEffect.h"
#include "core/ClientContext.h"
#include "core/api/ConversationApi.h"
#include "core/api/LinkPreviewApi.h"
#include "core/content/LinkPreviewResolver.h"
#include "core/hub/RealtimeHub.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"

namespace murmela {

ConversationComposerViewModel::ConversationComposerViewModel(QObject* parent) :
    ContextBound(parent), m_linkPreview(new LinkPreviewResolver(
                              [this](const QString& url) {
                                // The resolver exists from construction, before a context is
                                // attached, so a request made that early fails here instead of
                                // reaching for a null context.
                                return context() ? context()->linkPreviewApi()->resolve(url)
                                                 : ApiCall<LinkPreview>::failed(ApiError::noAnswer());
                              },
                              this)) {}

void ConversationComposerViewModel::contextAttached() {
  ClientContext* c = context();
  // placeholder() is computed on each read and caches nothing, so the sources it draws on have to
  // announce their changes through this signal.
  const auto update = [this] { Q_EMIT placeholderChanged(); };
  connect(c->workspace(), &WorkspaceStore::selectionChanged, this, update);
  connect(c->localization(), &Localization::languageChanged, this, update);
  connect(c->conversations()->summariesModel(), &QAbstractItemModel::dataChanged, this, update);
  connect(c->conversations()->summariesModel(), &KeyedListModelBase::countChanged, this, update);
  connect(c->friends()->friendsModel(), &KeyedListModelBase::countChanged, this, update);
  Q_EMIT placeholderChanged();
}

void ConversationComposerViewModel::setConversationId(const QString& id) {
  if (id == m_conversationId)
    return;
  m_conversationId = id;
  m_typing.reset();
  Q_EMIT conversationIdChanged();
  Q_EMIT placeholderChanged();
}

void ConversationComposerViewModel::setText(const QString& text) {
  if (text == m_text)
    return;
  // Compared with the state after the change, so the signal goes out only on a flip: when idle, ""
  // to "a" emits it, "a" to "ab" doesn't.
  const bool could = canSend();
  m_text = text;
  m_linkPreview->setText(text);
  Q_EMIT textChanged();
  if (could != canSend())
    Q_EMIT canSendChanged();
  // The throttle comes last in the test, so it sees no text while there is no conversation to
  // announce typing in.
  if (context() && !m_conversationId.isEmpty() && m_typing.draftChanged(text))
    context()->realtime()->sendConversationTyping(m_conversationId);
}

QString ConversationComposerViewModel::placeholder() const {
  if (!context())
    return {};
  home::ConversationInEffect state = home::conversationInEffect(*context());
  return home::composerPlaceholder(state, *context()->localization());
}

// Text typed during a send can't go out until the count is back at 0; canSendChanged then follows
// from here, although the text itself didn't change.
void ConversationComposerViewModel::changeSending(int delta) {
  const bool could = canSend();
  m_sending += delta;
  Q_EMIT busyChanged();
  if (could != canSend())
    Q_EMIT canSendChanged();
}

ApiCall<Message> ConversationComposerViewModel::submit() {
  ApiCall<Message> out;
  // This trimmed copy is what gets sent and, on failure, put back in the field.
  const QString text = m_text.trimmed();
  if (!context() || text.isEmpty() || busy()) {
    out.reject(ApiError::noAnswer(QStringLiteral("nothing to send")));
    return out;
  }
  ClientContext* c = context();
  std::optional<DirectContact> draft = c->workspace()->selectedDirectContact();
  if (m_conversationId.isEmpty() && !draft) {
    out.reject(ApiError::noAnswer(QStringLiteral("no conversation")));
    return out;
  }
  setText(QString());
  changeSending(+1);
  if (!m_conversationId.isEmpty()) {
    post(m_conversationId, text, out);
    return out;
  }
  c->conversationApi()
      ->createDirectConversation(draft->userId)
      .then(
          this,
          [this, text, out](const ConversationSummary& summary) {
            ClientContext* c = context();
            // The summary goes in before the selection changes, because the selection signal makes
            // the placeholder look it up in the store.
            c->conversations()->upsertConversationSummary(summary);
            c->workspace()->setSelectedConversationId(summary.id);
            c->quietReloaders()->reloadFriendsOverview();
            post(summary.id, text, out);
          },
          [this, text, out](const ApiError& error) { fail(text, error, out); });
  return out;
}

void ConversationComposerViewModel::post(const QString& conversationId, const QString& text,
                                         ApiCall<Message> out) {
  const OutgoingLinkPreview preview = m_linkPreview->outgoing();
  m_linkPreview->clear();
  context()
      ->conversationApi()
      ->sendMessage(conversationId, text, preview)
      .then(
          this,
          [this, out](const Message& message) {
            // The hub delivers the same message; the store keeps one per id.
            context()->conversations()->appendMessage(message);
            // The count drops before the call resolves, so whoever waits on it can submit again at
            // once.
            changeSending(-1);
            out.resolve(message);
          },
          [this, text, out](const ApiError& error) { fail(text, error, out); });
}

void ConversationComposerViewModel::fail(const QString& text, const ApiError& error, ApiCall<Message> out) {
  ClientContext* c = context();
  // A block on either side refuses the message: the overview shows it.
  if (error.status == 403)
    c->quietReloaders()->reloadFriendsOverview();
  // Only an empty field gets the text back: if "hello" fails after "wait" was typed, "wait" stays
  // and "hello" isn't restored.
  if (m_text.isEmpty())
    setText(text);
  c->toasts()->error(resolveErrorMessage(c->localization(), &error, QStringLiteral("chat.sendFailed")));
  changeSending(-1);
  out.reject(error);
}

} // namespace murmela
