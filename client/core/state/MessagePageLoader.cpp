/*
 * Turns history requests into writes to the message store and settles one ApiCall per load for the
 * caller. loadChannel either fetches the context of a pending jump or goes to loadNewest, which is
 * also the fallback when that context fails; loadOlder extends the list from the stored cursor.
 * The answer handlers first compare the epoch and channel generation they captured with the
 * current ones, and a stale answer drops the call without touching the store.
 */
#include "MessagePageLoader.h"

#include "MessageStore.h"
#include "core/api/MessageApi.h"

#include <QDebug>

namespace murmela {

namespace {
// A request dropped under the loader (a forced sign-out) ends the loader's call the same way.
std::function<void(bool)> dropWith(const ApiCall<NoContent>& out) {
  return [out](bool dropped) {
    if (dropped)
      out.drop();
  };
}
} // namespace

MessagePageLoader::MessagePageLoader(MessageApi* api, MessageStore* store, QObject* parent) :
    QObject(parent), m_api(api), m_store(store) {}

void MessagePageLoader::finish(const QString& channelId, bool jump) {
  m_store->setLoading(channelId, false);
  // After a successful jump the jump loading flag is left as it stands; the newest-page path
  // switches it off here.
  if (!jump)
    m_store->setJumpLoading(false);
}

ApiCall<NoContent> MessagePageLoader::loadChannel(const QString& channelId) {
  // A new load makes earlier ones for this channel stale. If generation 3 is in flight and a
  // second call raises it to 4, the answer carrying 3 fails isCurrent and is dropped. Other
  // channels keep their own numbers.
  const quint64 generation = ++m_generation[channelId];
  const quint64 epoch = m_epoch;
  const auto target = m_store->pendingJumpTarget();
  const bool jump = target && target->channelId == channelId;
  m_store->setLoading(channelId, true);
  m_store->setJumpLoading(jump);

  ApiCall<NoContent> out;
  if (!jump) {
    loadNewest(channelId, generation, out);
    return out;
  }
  m_api->getMessageContext(channelId, target->messageId, contextBefore, contextAfter)
      .then(
          this,
          [this, out, channelId, epoch, generation](const MessageContext& context) {
            // A stale answer leaves the loading flag alone, because a newer load of this channel
            // may own it by now.
            if (!isCurrent(channelId, epoch, generation))
              return out.drop();
            // The first message serves as the paging cursor, which relies on the context being
            // ordered oldest first. An empty context leaves no cursor, so loadOlder then returns
            // nothing.
            std::optional<QString> oldest;
            if (!context.messages.isEmpty())
              oldest = context.messages.first().id;
            m_store->setMessages(channelId, context.messages, context.hasOlder, oldest);
            m_store->clearPendingJumpTarget();
            m_store->setHighlightedMessageId(context.messageId);
            finish(channelId, true);
            out.resolve({});
          },
          [this, out, channelId, epoch, generation](const ApiError& error) {
            if (!isCurrent(channelId, epoch, generation))
              return out.drop();
            qWarning().noquote() << "[chat] jump context failed, showing the newest messages:" << error.status
                                 << error.code;
            m_store->clearPendingJumpTarget();
            m_store->setHighlightedMessageId({});
            // The same generation and the same call are passed on, so the caller sees one load
            // that settles with the newest page's result.
            loadNewest(channelId, generation, out);
          })
      .onEnded(dropWith(out));
  return out;
}

void MessagePageLoader::loadNewest(const QString& channelId, quint64 generation,
                                   const ApiCall<NoContent>& out) {
  const quint64 epoch = m_epoch;
  m_api->getMessages(channelId, std::nullopt, pageSize)
      .then(
          this,
          [this, out, channelId, epoch, generation](const MessagePage& page) {
            if (!isCurrent(channelId, epoch, generation))
              return out.drop();
            m_store->setMessages(channelId, page.messages, page.hasMore, page.oldestId);
            finish(channelId, false);
            out.resolve({});
          },
          [this, out, channelId, epoch, generation](const ApiError& error) {
            if (!isCurrent(channelId, epoch, generation))
              return out.drop();
            finish(channelId, false);
            out.reject(error);
          })
      .onEnded(dropWith(out));
}

std::optional<ApiCall<NoContent>> MessagePageLoader::loadOlder(const QString& channelId) {
  const std::optional<QString> cursor = m_store->oldestId(channelId);
  if (m_store->isLoading(channelId) || !m_store->hasMore(channelId) || !cursor)
    return std::nullopt;
  // Read without raising it: an older page joins the current list, and a loadChannel started
  // meanwhile makes this page stale.
  const quint64 generation = m_generation.value(channelId);
  const quint64 epoch = m_epoch;
  m_store->setLoading(channelId, true);
  ApiCall<NoContent> out;
  m_api->getMessages(channelId, cursor, pageSize)
      .then(
          this,
          [this, out, channelId, epoch, generation](const MessagePage& page) {
            if (!isCurrent(channelId, epoch, generation))
              return out.drop();
            m_store->prependMessages(channelId, page.messages, page.hasMore, page.oldestId);
            m_store->setLoading(channelId, false);
            out.resolve({});
          },
          [this, out, channelId, epoch, generation](const ApiError& error) {
            if (!isCurrent(channelId, epoch, generation))
              return out.drop();
            m_store->setLoading(channelId, false);
            out.reject(error);
          })
      .onEnded(dropWith(out));
  return out;
}

} // namespace murmela
